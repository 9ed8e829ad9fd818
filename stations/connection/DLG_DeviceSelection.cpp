/*
 * Fills a combo box with one text row per found device and turns the chosen row back into a device
 * class and an index within that class. OnInitDialog and OnSelectOk are tied together by row
 * position alone: the order in which rows are added has to match the order ChooserRowChoice
 * assumes.
 */
#include "stations/connection/DLG_DeviceSelection.h"

#include "app/connection/StationTables.h"
#include "app/shared/AppMessages.h"
#include "app/shared/Stations.h"
#include "res/ResourceIds.h"
#include "stations/connection/StationPages.h"

DLG_DeviceSelection::DLG_DeviceSelection(ui::Window* parent) : ui::Dialog(IDD_DEVICE_SELECTION, parent) {
    onCommand(ui::IDOK, &DLG_DeviceSelection::OnSelectOk);
}

bool DLG_DeviceSelection::OnInitDialog() {
    ui::Dialog::OnInitDialog();
    auto& list = combo(IDC_DEVICE_SELECTION_LIST);
    for (int i = 0; i < ImuCount(); ++i)
        list.addString(
            ChooserRowText(kClassImu, g_imuInfo[i].header.stationSlot, DeviceModelName(i, kClassImu)));
    for (int i = 0; i < CameraCount(); ++i)
        list.addString(ChooserRowText(kClassCamera, g_cameraInfo[i].header.stationSlot, "Unknown"));
    for (int i = 0; i < VsdpCount(); ++i)
        list.addString(
            ChooserRowText(kClassVsdp, g_vsdpInfo[i].header.stationSlot, DeviceModelName(i, kClassVsdp)));
    if (list.count() > 0) list.setCurSel(0);
    return true;
}

// The class goes into the global first because the message carries just the index: index 0 could
// be an IMU, a camera or a VSDP device.
void DLG_DeviceSelection::OnSelectOk() {
    const int row = combo(IDC_DEVICE_SELECTION_LIST).curSel();
    if (row >= 0) {
        const ChooserChoice choice = ChooserRowChoice(row, ImuCount(), CameraCount());
        g_selectedClass = choice.deviceClass;
        if (owner()) owner()->sendMessage(WM_APP_STATION_SELECTED, 0, choice.index);
    }
    endDialog(ui::IDOK);
}
