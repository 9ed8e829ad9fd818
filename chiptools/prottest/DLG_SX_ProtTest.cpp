/*
 * Lets the user send raw frames to a serial port and read back what came in. OnInitDialog fills
 * the lists, then FillCommPortList picks and opens a port; the handlers work on the port index and
 * rate kept in the members. Typed text is checked before it is sent, while presets are sent from
 * hex text kept beside their list. Reading is a separate step that the user starts, so a send
 * shows no answer by itself.
 */
#include "chiptools/prottest/DLG_SX_ProtTest.h"

#include <cstdint>
#include <cstdlib>
#include <iterator>

#include "app/shared/AppGlobals.h"
#include "chiptools/common/ChipGlobals.h"
#include "chiptools/common/PortProbe.h"
#include "chiptools/prottest/CommandPort.h"
#include "chiptools/prottest/CommandPresets.h"
#include "chiptools/prottest/CommandText.h"
#include "devlib/serutil.h"
#include "devlib/vsdp/vsdp.h"
#include "platform/clock.h"
#include "res/ResourceIds.h"
#include "ui/MessageBox.h"

namespace {

constexpr int kDefaultBaudRate = 115200;
constexpr int kBeforeReadMs = 10;
constexpr const char* kInputErrorCaption = "Command Input Error";

}  // namespace

DLG_SX_ProtTest::DLG_SX_ProtTest(ui::Window* parent) : ui::Dialog(IDD_SX_PROT_TEST, parent) {
    // Whatever is sent here may change the chip's registers behind the page's back.
    g_sxRegistersChanged = true;
    onSelChange(IDC_PT_PRESET, &DLG_SX_ProtTest::OnSelchangePreset);
    onCommand(IDC_PT_SEND_PRESET, &DLG_SX_ProtTest::OnSendPreset);
    onCommand(IDC_PT_SEND_COMMAND, &DLG_SX_ProtTest::OnSendCommand);
    onCommand(IDC_PT_APPEND_CS, &DLG_SX_ProtTest::OnAppendCs);
    onSelChange(IDC_PT_COMM_PORT, &DLG_SX_ProtTest::OnSelchangeCommPort);
    onSelChange(IDC_PT_BAUD_RATE, &DLG_SX_ProtTest::OnSelchangeBaudRate);
    onCommand(IDC_PT_READ_RESPONSE, &DLG_SX_ProtTest::OnReadResponse);
}

// Both texts move together in either direction: updateData(true) loads them from the controls,
// updateData(false) writes them back. A handler that changes one must therefore load first, or
// writing back would overwrite what the user typed in the other.
void DLG_SX_ProtTest::DoDataExchange(ui::DataExchange& dx) {
    dx.text(IDC_PT_COMMAND, m_commandText);
    dx.text(IDC_PT_RESPONSE, m_responseText);
}

bool DLG_SX_ProtTest::OnInitDialog() {
    ui::Dialog::OnInitDialog();
    auto& rates = combo(IDC_PT_BAUD_RATE);
    for (const VsdpBaudRate& rate : VSDP_BAUD_RATES) rates.addString(std::to_string(rate.baud));
    // The list follows VSDP_BAUD_RATES row for row, so a table index is also the item number;
    // FillCommPortList and OnSelchangeBaudRate rely on this.
    rates.setCurSel(vsdpBaudRateIndex(kDefaultBaudRate));
    auto& protocol = combo(IDC_PT_PROTOCOL);
    protocol.addString("VSDP");
    protocol.setCurSel(0);

    auto& presets = combo(IDC_PT_PRESET);
    // Filled in step with the list, so a selected item number finds its own hex text.
    m_presetHex.clear();
    for (const CommandPreset& p : CommandPresets()) {
        presets.addString(p.label);
        m_presetHex.push_back(p.hex);
    }
    presets.setCurSel(0);
    // Matches the item selected above, so Send works before the user has picked a preset.
    m_presetText = m_presetHex.front();

    ui::CharFormat format;
    format.heightTwips = 175;
    format.bold = false;
    format.textColor = ui::rgb(250, 250, 250);
    auto& response = richEdit(IDC_PT_RESPONSE);
    response.setDefaultCharFormat(format);
    response.setBackgroundColor(ui::rgb(36, 36, 36));

    // Needs the rate list filled already, because it may move the selection to the chip's rate.
    FillCommPortList();
    updateData(false);
    return true;
}

void DLG_SX_ProtTest::FillCommPortList() {
    const std::vector<int> ports = ProbeSerialPorts(g_portsToSearch);
    auto& list = combo(IDC_PT_COMM_PORT);
    // Ports are counted from 0 inside and from 1 in the list: index 2 is shown as "3".
    for (int i : ports) list.addString(std::to_string(i + 1));
    // Leaving here keeps m_portOpen false, so the send and read handlers do nothing.
    if (ports.empty()) {
        ui::messageBox("Please install communication port(s) and restart the utility.",
                       "No COMM Ports Detected", ui::MB_OK, this);
        return;
    }

    const int chipRateItem = vsdpBaudRateIndex(g_sxBaudRate);
    // A chip rate that is not in the table leaves the default of 115200 selected.
    if (chipRateItem >= 0) {
        combo(IDC_PT_BAUD_RATE).setCurSel(chipRateItem);
        m_baudRate = VSDP_BAUD_RATES[chipRateItem].baud;
    }
    for (size_t item = 0; item < ports.size(); ++item) {
        if (ports[item] != g_sxPort) continue;
        list.setCurSel(static_cast<int>(item));
        m_portIndex = ports[item];
    }
    // Comes after the port and the rate are settled, since it opens with both.
    if (ReopenCommandPort(m_portIndex, m_baudRate)) m_portOpen = true;
}

void DLG_SX_ProtTest::OnSelchangeCommPort() {
    auto& list = combo(IDC_PT_COMM_PORT);
    const int item = list.curSel();
    if (item < 0) return;
    // The old port has to be closed while m_portIndex still names it.
    serutilClose(m_portIndex);
    // Undoes the shift made for the list: item text "3" gives index 2.
    m_portIndex = std::atoi(list.itemText(item).c_str()) - 1;
    // A port that fails to open is left to fail quietly on send and read.
    serutilOpen(m_portIndex, m_baudRate, 0);
}

void DLG_SX_ProtTest::OnSelchangeBaudRate() {
    const int item = combo(IDC_PT_BAUD_RATE).curSel();
    // Without a valid selection the present rate stays, and the port is reopened at it.
    if (item >= 0 && item < VSDP_BAUD_RATE_COUNT) m_baudRate = VSDP_BAUD_RATES[item].baud;
    if (ReopenCommandPort(m_portIndex, m_baudRate))
        serutilRxFlush(m_portIndex);
    else
        serutilClose(m_portIndex);
}

void DLG_SX_ProtTest::OnSelchangePreset() {
    const int item = combo(IDC_PT_PRESET).curSel();
    if (item >= 0 && item < static_cast<int>(m_presetHex.size())) m_presetText = m_presetHex[item];
}

void DLG_SX_ProtTest::OnSendPreset() {
    if (!m_portOpen) return;
    updateData(true);
    // No check is needed here: the preset texts come from BytesToHexText, which writes whole pairs
    // of hex digits.
    SendCommandBytes(m_portIndex, HexTextToBytesUnchecked(m_presetText));
}

void DLG_SX_ProtTest::OnSendCommand() {
    if (!m_portOpen) return;
    updateData(true);
    std::vector<uint8_t> bytes;
    // Either refusal returns before anything is sent. The bytes go out exactly as typed; a
    // checksum is included only if the user typed or appended one.
    switch (ParseCommandText(m_commandText, bytes)) {
        case CommandTextError::OddDigitCount:
            ui::messageBox("Invalid Command: Odd number of hex digits", kInputErrorCaption, ui::MB_OK, this);
            return;
        case CommandTextError::NotHex:
            ui::messageBox("Invalid Command: Not all digits are hex values", kInputErrorCaption, ui::MB_OK,
                           this);
            return;
        case CommandTextError::None:
            break;
    }
    SendCommandBytes(m_portIndex, bytes);
}

void DLG_SX_ProtTest::OnAppendCs() {
    updateData(true);
    // Each press appends another pair. Once the bytes sum to 0, a further press adds "00".
    m_commandText = AppendChecksumText(m_commandText);
    updateData(false);
}

void DLG_SX_ProtTest::OnReadResponse() {
    // Gives an answer that is still arriving a little more time, as the read takes only what is
    // there already.
    platform::sleepMilliseconds(kBeforeReadMs);
    // Loads the typed command first, so that writing the response back does not undo it.
    updateData(true);
    m_responseText.clear();
    if (!m_portOpen) return;  // the control keeps what it showed
    m_responseText = ReadCommandResponse(m_portIndex);
    updateData(false);
}
