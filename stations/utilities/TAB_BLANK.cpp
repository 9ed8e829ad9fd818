#include "stations/utilities/TAB_BLANK.h"

#include "app/shared/AppMessages.h"
#include "chiptools/prottest/DLG_SX_ProtTest.h"
#include "devlib/serutil.h"
#include "res/ResourceIds.h"
#include "stations/utilities/ApplicationHelp.h"
#include "stations/utilities/DLG_Pass_Thru.h"
#include "stations/utilities/PortDetection.h"
#include "ui/MessageBox.h"

TAB_BLANK::TAB_BLANK() : ui::PropertyPage(IDD_BLANK) {
    onCommand(IDC_UT_DETECT_SERIAL_PORTS, &TAB_BLANK::OnDetectSerialPorts);
    onCommand(IDC_UT_COMMAND_INTERFACE, &TAB_BLANK::OnCommandInterface);
    onCommand(IDC_UT_WIRELESS_SIGNAL_LOSS, &TAB_BLANK::OnWirelessSignalLoss);
    onCommand(IDC_UT_DESK_LINE_TESTS, &TAB_BLANK::OnDeskLineTests);
    onCommand(IDC_UT_PROCESSOR_PASS_THROUGH, &TAB_BLANK::OnProcessorPassThrough);
    onCommand(IDC_UT_APPLICATION_HELP, &TAB_BLANK::OnApplicationHelp);
    onMessage(WM_APP_HUB_CONNECTED, &TAB_BLANK::OnHubConnected);
    onTimer(&TAB_BLANK::OnTimer);
}

bool TAB_BLANK::OnInitDialog() {
    ui::PropertyPage::OnInitDialog();
    m_wirelessActive = false;
    m_utilityMode = 0;
    m_hubTestsDone = true;
    m_hubPassFinished = false;
    m_hubMemoryAddress = 0;
    return true;
}

void TAB_BLANK::OnDetectSerialPorts() {
    // The wireless test's timer cannot fire while this handler runs, so a cancel flag would only
    // be seen after the count: the test ends here, its ports closed before they are counted.
    if (m_wirelessActive) EndWirelessTest();
    ui::messageBox(DetectedPortsText(CountSerialPorts()), kPortDetectionCaption, ui::MB_OK, this);
}

void TAB_BLANK::OnCommandInterface() {
    if (m_wirelessActive) EndWirelessTest();
    DLG_SX_ProtTest dlg(this);
    dlg.doModal();
    // The command interface leaves its last port open; the hub tests and the station search
    // need it.
    serutilClose(dlg.m_portIndex);
}

void TAB_BLANK::OnProcessorPassThrough() {
    if (m_wirelessActive) EndWirelessTest();
    DLG_Pass_Thru dlg(this);
    dlg.doModal();
}

void TAB_BLANK::OnApplicationHelp() {
    if (m_wirelessActive) EndWirelessTest();
    ui::messageBox(kApplicationHelpText, kApplicationHelpCaption, ui::MB_OK, this);
}

void TAB_BLANK::OnTimer(int id) {
    if (id != 1) return;
    if (m_utilityMode == 2)
        WirelessTick();
    else if (m_utilityMode == 1)
        HubTick();
}

void TAB_BLANK::SendToMain(unsigned message, int wParam, int lParam) {
    // The page sits in the main dialog's page area.
    if (parent() && parent()->parent()) parent()->parent()->sendMessage(message, wParam, lParam);
}
