// The chip page's set-up, its lists, its button groups and its drawing.
#include "chiptools/page/TAB_STRIXEL.h"

#include <string>

#include "app/connection/StationTables.h"
#include "app/drawing/QDCMemDC.h"
#include "app/shared/AppGlobals.h"
#include "app/shared/AppMessages.h"
#include "app/shared/StatusLines.h"
#include "chiptools/common/ChipGlobals.h"
#include "chiptools/common/PortProbe.h"
#include "devlib/serutil.h"
#include "devlib/vsdp/vsdp.h"
#include "ui/MessageBox.h"
#include "ui/PaintDc.h"

namespace {

// Should be a rate of VSDP_BAUD_RATES, since OnInitDialog selects its list item without checking
// the index.
constexpr int kProbeBaudRate = 115200;
constexpr int kTimerId = 1;
constexpr unsigned kTimerPeriodMs = 200;
constexpr const char* kNoPortsText = "Please install communication port(s) and restart the application.";
constexpr const char* kNoPortsCaption = "No COMM Ports Detected";

}  // namespace

TAB_STRIXEL::TAB_STRIXEL() : ui::PropertyPage(IDD_STRIXEL) {
    // Makes the first report of a new page read the chip rather than rely on what the shared image
    // already holds.
    g_sxRegistersChanged = true;
    onCommand(IDC_SX_SLOW_POWER_ON, &TAB_STRIXEL::OnSlowPowerOn);
    onCommand(IDC_SX_GFW, &TAB_STRIXEL::OnGFw);
    onCommand(IDC_SX_LCAL, &TAB_STRIXEL::OnLCal);
    onCommand(IDC_SX_RCAL, &TAB_STRIXEL::OnRCal);
    onSelChange(IDC_SX_COMM_PORT, &TAB_STRIXEL::OnSelchangeCommPort);
    onSelChange(IDC_SX_BAUD_RATE, &TAB_STRIXEL::OnSelchangeBaudRate);
    onCommand(IDC_SX_SCAN_ALL_ADDRESSES, &TAB_STRIXEL::OnScanAllAddresses);
    onCommand(IDC_SX_SEARCH_AND_CONNECT, &TAB_STRIXEL::OnSearchAndConnect);
    onCommand(IDC_SX_CONNECT_MANUALLY, &TAB_STRIXEL::OnConnectManually);
    onCommand(IDC_SX_DISCONNECT, &TAB_STRIXEL::OnDisconnect);
    onCommand(IDC_SX_RECOVER_DEVICE, &TAB_STRIXEL::OnRecoverDevice);
    onCommand(IDC_SX_COMMAND_INTERFACE, &TAB_STRIXEL::OnCommandInterface);
    onCommand(IDC_SX_FIRMWARE_UPDATE, &TAB_STRIXEL::OnFirmwareUpdate);
    onCommand(IDC_SX_SHOW_REGISTERS, &TAB_STRIXEL::OnShowRegisters);
    onCommand(IDC_SX_CALIBRATION_UTILITIES, &TAB_STRIXEL::OnCalibrationUtilities);
    onCommand(IDC_SX_RUN_SELF_DIAGNOSTICS, &TAB_STRIXEL::OnRunSelfDiagnostics);
    onCommand(IDC_SX_SET_DEVICE_REGISTERS, &TAB_STRIXEL::OnSetDeviceRegisters);
    onCommand(IDC_SX_VIEW_SENSOR_DATA, &TAB_STRIXEL::OnViewSensorData);
    onTimer(&TAB_STRIXEL::OnTimer);
    onPaint(&TAB_STRIXEL::OnPaint);
    onCtlColor(&TAB_STRIXEL::OnCtlColor);
}

// Ties the two check boxes to their members. The members follow a click only once updateData(true)
// runs, which the handlers of both boxes do.
void TAB_STRIXEL::DoDataExchange(ui::DataExchange& dx) {
    dx.check(IDC_SX_SLOW_POWER_ON, m_slowPowerOn);
    dx.check(IDC_SX_SCAN_ALL_ADDRESSES, m_scanAllAddresses);
}

bool TAB_STRIXEL::OnInitDialog() {
    ui::PropertyPage::OnInitDialog();
    DisableDeviceButtons();
    for (int id : {IDC_SX_LCAL, IDC_SX_RCAL, IDC_SX_GFW, IDC_SX_SLOW_POWER_ON})
        control(id).show(false).enable(false);
    progress(IDC_SX_PROGRESS).setRange(0, 100);

    auto& baud = combo(IDC_SX_BAUD_RATE);
    baud.resetContent();
    // Added in table order, because SelectedBaudRate uses the item number as an index into the
    // same table.
    for (const VsdpBaudRate& rate : VSDP_BAUD_RATES) baud.addString(std::to_string(rate.baud));
    g_sxBaudRate = kProbeBaudRate;
    baud.setCurSel(vsdpBaudRateIndex(kProbeBaudRate));

    ClearStatusLines(true);
    StatusUpdate();
    // Must come before the take-over below: it sets g_sxPort from the list, and the station's own
    // port has to win over that.
    FillCommPortList();

    // A VSDP station chosen in the standard mode: take over its port and address. Only a
    // station the VSDP table covers has a record to read.
    if (g_vsdpOps.count > 0 && g_sxPortOpen) {
        if (const VsdpInfo* info = VsdpInfoAt(g_currentStation)) {
            g_sxAddress = static_cast<uint8_t>(info->header.address);
            // The slot counts from 0 like g_sxPort, while the port list shows the slot plus 1.
            g_sxPort = info->header.stationSlot;
            // The port stays marked open only when it did open.
            g_sxPortOpen = serutilOpen(g_sxPort, kProbeBaudRate, 0) == 1;
            EnableDeviceButtons();
        }
    }

    setTimer(kTimerId, kTimerPeriodMs);
    return true;
}

// IDC_SX_FIRMWARE_UPDATE and IDC_SX_COMMAND_INTERFACE belong to the enable group but not to this
// one, so a disconnect leaves them as they are.
void TAB_STRIXEL::DisableDeviceButtons() {
    for (int id : {IDC_SX_LCAL, IDC_SX_RCAL, IDC_SX_SHOW_REGISTERS, IDC_SX_CALIBRATION_UTILITIES,
                   IDC_SX_RUN_SELF_DIAGNOSTICS, IDC_SX_SET_DEVICE_REGISTERS, IDC_SX_VIEW_SENSOR_DATA})
        control(id).enable(false);
}

void TAB_STRIXEL::EnableDeviceButtons() {
    for (int id : {IDC_SX_LCAL, IDC_SX_RCAL, IDC_SX_SHOW_REGISTERS, IDC_SX_FIRMWARE_UPDATE,
                   IDC_SX_CALIBRATION_UTILITIES, IDC_SX_RUN_SELF_DIAGNOSTICS, IDC_SX_COMMAND_INTERFACE,
                   IDC_SX_SET_DEVICE_REGISTERS, IDC_SX_VIEW_SENSOR_DATA})
        control(id).enable(true);
}

// The probe gives port numbers from 0 and the list shows COM numbers, so port 2 is listed as "3"
// and turned back into 2 when selected. When no port can be listed, the user is told and g_sxPort
// keeps its value.
void TAB_STRIXEL::FillCommPortList() {
    auto& ports = combo(IDC_SX_COMM_PORT);
    ports.resetContent();
    const int portsToSearch = g_portsToSearch;
    if (portsToSearch < 1) {
        ui::messageBox(kNoPortsText, kNoPortsCaption, ui::MB_OK, this);
        return;
    }
    for (int i : ProbeSerialPorts(portsToSearch)) ports.addString(std::to_string(i + 1));
    if (ports.count() == 0) {
        ui::messageBox(kNoPortsText, kNoPortsCaption, ui::MB_OK, this);
        return;
    }
    // The first port is the fallback; the station's port replaces it below if it is in the list.
    ports.setCurSel(0);
    // Preselect the chosen VSDP station's port, when the table covers that station.
    if (const VsdpInfo* info = VsdpInfoAt(g_currentStation)) {
        // Slot 4 looks for the item "5".
        const std::string wanted = std::to_string(info->header.stationSlot + 1);
        for (int item = 0; item < ports.count(); ++item)
            if (ports.itemText(item) == wanted) ports.setCurSel(item);
    }
    // The count check above ensures there is an item to convert.
    g_sxPort = std::stoi(ports.itemText(ports.curSel())) - 1;
}

void TAB_STRIXEL::OnSelchangeCommPort() {
    auto& ports = combo(IDC_SX_COMM_PORT);
    const std::string item = ports.itemText(ports.curSel());
    // std::stoi throws on an empty text, so with no item selected the port stays as it was.
    if (!item.empty()) g_sxPort = std::stoi(item) - 1;
}

// Falls back to 115200 when the selected item number lies outside the table.
int TAB_STRIXEL::SelectedBaudRate() {
    const int item = combo(IDC_SX_BAUD_RATE).curSel();
    return item >= 0 && item < VSDP_BAUD_RATE_COUNT ? VSDP_BAUD_RATES[item].baud : kProbeBaudRate;
}

void TAB_STRIXEL::SelectBaudRateItem(int baudRate) {
    const int item = vsdpBaudRateIndex(baudRate);
    // A rate that is not in the table leaves the selection alone.
    if (item >= 0) combo(IDC_SX_BAUD_RATE).setCurSel(item);
}

void TAB_STRIXEL::OnSelchangeBaudRate() {
    g_sxBaudRate = SelectedBaudRate();
}

void TAB_STRIXEL::OnSlowPowerOn() {
    updateData(true);
    // g_sxSlowPowerOn gets a copy of the box; the connect steps of this page read m_slowPowerOn
    // itself.
    g_sxSlowPowerOn = m_slowPowerOn != 0;
}

// Only the member has to be brought up to date: OnSearchAndConnect reads it to choose between the
// two searches.
void TAB_STRIXEL::OnScanAllAddresses() {
    updateData(true);
}

// Puts the members back into the check boxes five times a second. This is why the click handlers
// must read a box at once: a click not taken over would be undone at the next tick.
void TAB_STRIXEL::OnTimer(int id) {
    (void)id;
    updateData(false);
}

void TAB_STRIXEL::OnPaint() {
    ui::PaintDc dc(*this);
    const ui::Rect client = clientRect();
    // Declared after dc so that it is destroyed first, while dc can still take the copy. Drawing
    // in memory keeps the page from flickering.
    QDCMemDC memDc(dc, client);  // copied to the page when it goes
    memDc.fillSolidRect(client, ui::kWhite);
}

// Matches the white that OnPaint fills, so the controls do not stand out as grey boxes.
void TAB_STRIXEL::OnCtlColor(ui::CtlColor& colors) {
    colors.bkColor = ui::kWhite;
    colors.brush = ui::kWhite;
}

// Closes the whole range of ports, not just g_sxPort. The port, address and baud rate stay as they
// were, ready for the next manual connect.
void TAB_STRIXEL::OnDisconnect() {
    DisableDeviceButtons();
    g_sxPortOpen = false;
    // Ports 0-30: the chip tools never reach COM32.
    for (int i = 0; i < 31; ++i) serutilClose(i);
    ClearStatusLines(true);
    StatusUpdate();
}

// The main dialog is two levels up, above the page area. If either level is absent, nothing is
// sent.
void TAB_STRIXEL::StatusUpdate() {
    Window* area = parent();
    Window* mainDialog = area ? area->parent() : nullptr;
    if (mainDialog) mainDialog->sendMessage(WM_APP_STATUS_UPDATE, 0, 0);
}

// Several lines can be set before one StatusUpdate, which is what notifies the main dialog.
void TAB_STRIXEL::SetStatus(int line, const std::string& text) {
    g_statusLines.set(line, text);
}

// Checks only the connected flag and sends nothing to the chip. When it returns false the user has
// already been told, so the caller can just return.
bool TAB_STRIXEL::NeedsChip() {
    if (g_sxPortOpen) return true;
    ui::messageBox("Device not connected - please autodetect first.", "Not Connected", ui::MB_OK, this);
    return false;
}
