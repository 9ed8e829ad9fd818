#include "stations/utilities/TAB_BLANK.h"

#include "res/ResourceIds.h"
#include "stations/utilities/ApplicationHelp.h"
#include "stations/utilities/DLG_Pass_Thru.h"
#include "stations/utilities/PortDetection.h"
#include "ui/MessageBox.h"

TAB_BLANK::TAB_BLANK() : ui::PropertyPage(IDD_BLANK) {
    onCommand(IDC_UT_DETECT_SERIAL_PORTS, &TAB_BLANK::OnDetectSerialPorts);
    onCommand(IDC_UT_PROCESSOR_PASS_THROUGH, &TAB_BLANK::OnProcessorPassThrough);
    onCommand(IDC_UT_APPLICATION_HELP, &TAB_BLANK::OnApplicationHelp);
}

void TAB_BLANK::OnDetectSerialPorts() {
    ui::messageBox(DetectedPortsText(CountSerialPorts()), kPortDetectionCaption, ui::MB_OK, this);
}

void TAB_BLANK::OnProcessorPassThrough() {
    DLG_Pass_Thru dlg(this);
    dlg.doModal();
}

void TAB_BLANK::OnApplicationHelp() {
    ui::messageBox(kApplicationHelpText, kApplicationHelpCaption, ui::MB_OK, this);
}
