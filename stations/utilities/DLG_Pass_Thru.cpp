/*
 * Builds the pass-through command for the chosen processor port and sends it over the chosen PC
 * port. OnInitDialog fills the lists and sets the members to match their first items; the
 * selection handlers then keep m_pcPort, m_processorPort and m_commandText in step with the lists.
 * OnSetMode works from the members alone and does not read the controls. The command reaches its
 * control through DoDataExchange, so a change to m_commandText shows only after updateData(false).
 */
#include "stations/utilities/DLG_Pass_Thru.h"

#include <cstdlib>

#include "app/shared/AppGlobals.h"
#include "devlib/serutil.h"
#include "platform/clock.h"
#include "res/DialogFonts.h"
#include "res/ResourceIds.h"
#include "stations/utilities/PortDetection.h"
#include "ui/MessageBox.h"

namespace {

constexpr int kProcessorPorts = 8;

std::string PassThroughCommand(int processorPort) {
    return "MPortAccess" + std::to_string(processorPort) + "\r\n";
}

}  // namespace

DLG_Pass_Thru::DLG_Pass_Thru(ui::Window* parent) : ui::Dialog(IDD_PASS_THRU, parent) {
    onSelChange(IDC_PTH_PC_PORT, &DLG_Pass_Thru::OnSelchangePcPort);
    onSelChange(IDC_PTH_PROCESSOR_PORT, &DLG_Pass_Thru::OnSelchangeProcessorPort);
    onCommand(IDC_PTH_SET_MODE, &DLG_Pass_Thru::OnSetMode);
    // Close (2) ends the dialog through the default cancel.
}

void DLG_Pass_Thru::DoDataExchange(ui::DataExchange& dx) {
    dx.text(IDC_PTH_COMMAND, m_commandText);
}

bool DLG_Pass_Thru::OnInitDialog() {
    ui::Dialog::OnInitDialog();
    m_commandText = PassThroughCommand(1);
    control(IDC_PTH_COMMAND).setFont(res::kPassThruCommandFont);
    m_processorPort = 1;
    m_baudRate = kBaudRate;
    auto& baud = combo(IDC_PTH_PC_BAUD);
    baud.addString(std::to_string(kBaudRate));
    baud.setCurSel(0);
    auto& processor = combo(IDC_PTH_PROCESSOR_PORT);
    for (int port = 1; port <= kProcessorPorts; ++port) processor.addString(std::to_string(port));
    processor.setCurSel(0);
    // When no port is found this shows a message box and leaves m_pcPort at -1; the dialog opens
    // all the same.
    FillPcPortList();
    updateData(false);
    return true;
}

void DLG_Pass_Thru::FillPcPortList() {
    const int portsToSearch = g_portsToSearch.load();
    const std::vector<int> ports =
        portsToSearch < 1 ? std::vector<int>{} : OpenablePorts(portsToSearch, kBaudRate, true);
    auto& list = combo(IDC_PTH_PC_PORT);
    // Listed 1-based but kept 0-based: index 2 appears as 3, and OnSelchangePcPort takes the 1 off
    // again.
    for (int i : ports) list.addString(std::to_string(i + 1));
    if (ports.empty()) {
        ui::messageBox("Please install communication port(s) and restart the utility.",
                       "No COMM Ports Detected", ui::MB_OK, this);
        return;
    }
    list.setCurSel(0);
    m_pcPort = ports.front();
}

void DLG_Pass_Thru::OnSelchangePcPort() {
    auto& list = combo(IDC_PTH_PC_PORT);
    const int item = list.curSel();
    // With nothing selected the last port stays chosen.
    if (item >= 0) m_pcPort = std::atoi(list.itemText(item).c_str()) - 1;
}

void DLG_Pass_Thru::OnSelchangeProcessorPort() {
    auto& list = combo(IDC_PTH_PROCESSOR_PORT);
    const int item = list.curSel();
    if (item < 0) return;
    // Kept 1-based, since the number goes into the command as it stands: the third item gives 3
    // and "MPortAccess3".
    m_processorPort = std::atoi(list.itemText(item).c_str());
    m_commandText = PassThroughCommand(m_processorPort);
    updateData(false);
}

void DLG_Pass_Thru::OnSetMode() {
    auto openError = [this] {
        ui::messageBox("Error opening PC communication port..", "ERROR", ui::MB_OK, this);
    };
    // A port that did not open is not ours to send on or to close (another part of the program
    // may hold it).
    if (m_pcPort < 0 || serutilOpen(m_pcPort, m_baudRate, 0) != 1) {
        openError();
        return;
    }
    if (serutilSendBuffer(m_pcPort, m_commandText.data(), static_cast<int>(m_commandText.size()), 0) != 1)
        openError();
    platform::sleepMilliseconds(kAfterSendMs);
    // Reached after a failed send as well, so the port opened above is not left held.
    serutilClose(m_pcPort);
}
