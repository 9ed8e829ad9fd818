/*
 * Drives the chip settings dialog: a chosen parameter refills the value list and its help, and the
 * set command turns both selections into one register write. SetRegisterValue is the common path
 * for set, save and restore; it updates the register images, sends the frame, waits for the
 * acknowledgement and reports it through ShowResult. Port, address, speed and images are globals
 * also used by the serial viewer, so a confirmed speed change or restore must update them too.
 */
#include "chiptools/setconfig/DLG_SX_SetConfig.h"

#include "app/routines/FrameChecksum.h"
#include "chiptools/common/CheckAck.h"
#include "chiptools/common/ChipGlobals.h"
#include "chiptools/common/CloseButton.h"
#include "chiptools/setconfig/ConfigParameters.h"
#include "devlib/serutil.h"
#include "devlib/vsdp/vsdp.h"
#include "devlib/vsdp/vsdpframes.h"
#include "platform/clock.h"
#include "res/DialogFonts.h"
#include "res/ResourceIds.h"
#include "ui/MessageBox.h"

namespace {

constexpr unsigned kAckTimeoutMs = 1000;
constexpr int kDefaultBaud = 115200;

}  // namespace

DLG_SX_SetConfig::DLG_SX_SetConfig(ui::Window* parent) : ui::Dialog(IDD_SX_SET_CONFIG, parent) {
    onSelChange(IDC_SC_PARAMETER, &DLG_SX_SetConfig::OnSelchangeParameter);
    onSelChange(IDC_SC_VALUE, &DLG_SX_SetConfig::OnSelchangeValue);
    onCommand(IDC_SC_SET_REGISTER, &DLG_SX_SetConfig::OnSetRegister);
    onCommand(IDC_SC_SAVE_ALL, &DLG_SX_SetConfig::OnSaveAllRegisters);
    onCommand(IDC_SC_RESTORE_DEFAULTS, &DLG_SX_SetConfig::OnRestoreAllDefaults);
    onCommand(IDC_SC_CLOSE, &DLG_SX_SetConfig::OnCloseButton);
    onCtlColor(&DLG_SX_SetConfig::OnCtlColor);
}

void DLG_SX_SetConfig::DoDataExchange(ui::DataExchange& dx) {
    dx.text(IDC_SC_HELP, m_helpText);
    dx.text(IDC_SC_STATUS, m_statusText);
}

bool DLG_SX_SetConfig::OnInitDialog() {
    ui::Dialog::OnInitDialog();
    control(IDC_SC_STATUS).setFont(res::kSetConfigStatusFont);
    m_statusText = "Awaiting User Input.";
    m_status = 0;
    m_helpText.clear();
    auto& params = listBox(IDC_SC_PARAMETER);
    for (const ConfigParameter& p : ConfigParameters()) params.addString(p.name);
    params.setCurSel(0);
    // Needs the parameter selection made just before; it also selects the preset value and loads
    // its help.
    FillValueList();
    updateData(false);
    // A port that is already open is left alone. If opening fails the dialog still runs, and
    // SetRegisterValue then changes only the images.
    if (!g_sxPortOpen && serutilOpen(g_sxPort, g_sxBaudRate, 0) == 1) g_sxPortOpen = true;
    return true;
}

void DLG_SX_SetConfig::OnSelchangeParameter() {
    FillValueList();
}

// The old entries are removed first, since the lists differ in length. A parameter index outside
// the table leaves the value list empty.
void DLG_SX_SetConfig::FillValueList() {
    auto& values = listBox(IDC_SC_VALUE);
    values.resetContent();
    const int parameter = listBox(IDC_SC_PARAMETER).curSel();
    const auto& params = ConfigParameters();
    if (parameter >= 0 && parameter < static_cast<int>(params.size())) {
        for (const std::string& v : params[parameter].values) values.addString(v);
        values.setCurSel(params[parameter].preselected);
    }
    // Brings the help text in step with the value just selected.
    OnSelchangeValue();
    updateData(false);
}

void DLG_SX_SetConfig::OnSelchangeValue() {
    m_helpText = ConfigHelpText(listBox(IDC_SC_PARAMETER).curSel(), listBox(IDC_SC_VALUE).curSel());
    updateData(false);
}

// The kind indexes kSuccess, so the order of the texts must follow the Kind enum. Results other
// than 1 and -2 end in the timeout text. m_status is set before the text is written to the
// control, because OnCtlColor picks the colour from it.
void DLG_SX_SetConfig::ShowResult(int ackResult, int kind) {
    static const char* const kSuccess[] = {"Set Command Successfully Acknowledged.",
                                           "Save Command Successfully Acknowledged.",
                                           "Restore Command Successfully Acknowledged."};
    if (ackResult == 1 && kind >= KIND_SET && kind <= KIND_RESTORE) {
        m_statusText = kSuccess[kind];
        m_status = 1;
    } else if (ackResult == -2) {
        m_statusText = "FAILED: Invalid Acknowledgement Error.";
        m_status = -1;
    } else {
        m_statusText = "FAILED: Reply Timeout Error.";
        m_status = -1;
    }
    updateData(false);
    control(IDC_SC_STATUS).setText(m_statusText);  // repaints in the new colour
}

// Both images take the value before anything is sent, so they hold it with a closed port as well.
// In that case the early return skips ShowResult and the status line stays as it was. r must be a
// valid index into the register image, and v is cut to its low 8 bits.
int DLG_SX_SetConfig::SetRegisterValue(int r, int v, int kind) {
    g_sxRegisters[r] = static_cast<uint8_t>(v);
    g_sxRegisterView = g_sxRegisters;
    const uint8_t address = g_sxAddress;
    const VsdpFrame frame = vsdpSetRegister(address, static_cast<uint8_t>(r), static_cast<uint8_t>(v));
    if (!g_sxPortOpen) return 0;
    const int port = g_sxPort;
    // Bytes left over from earlier traffic could otherwise be read as the acknowledgement.
    serutilRxFlush(port);
    serutilSendBuffer(port, frame.data(), frame.size(), 0);
    platform::sleepMilliseconds(10);
    // Save and restore are register writes too, so the same acknowledgement byte is expected for
    // each kind.
    const uint8_t ack = vsdpAddressCommand(address, VSDP_CMD_SET_REGISTER);
    const int result = CheckAck(&ack, 1, kAckTimeoutMs);
    ShowResult(result, kind);
    return result;
}

void DLG_SX_SetConfig::OnSetRegister() {
    updateData(true);
    m_statusText = "Awaiting User Input.";
    m_status = 0;
    updateData(false);
    g_sxRegistersChanged = true;

    if (g_sxPortOpen) {
        const int port = g_sxPort;
        // The ping serves as the stop command, since stream packets would mix with the
        // acknowledgement. A failed send shows a message but does not end the method.
        const VsdpFrame stop = vsdpPing(g_sxAddress);
        if (serutilSendBuffer(port, stop.data(), stop.size(), 0) != 1)
            ui::messageBox("Could not stop streaming...", "", ui::MB_OK, this);
        // The pause lets bytes still under way arrive, so that the flush discards them too.
        platform::sleepMilliseconds(10);
        serutilRxFlush(port);
        platform::sleepMilliseconds(10);
    }

    const int parameter = listBox(IDC_SC_PARAMETER).curSel();
    const int value = listBox(IDC_SC_VALUE).curSel();
    int reg = 0, regValue = 0;
    // Passes the image of the flags register so that the flags not being set keep their state.
    // Parameters without a register write end here, with the neutral status still showing.
    if (!ConfigRegisterWrite(parameter, value, g_sxRegisters[VSDP_REG_ENABLE_FLAGS], reg, regValue)) return;
    const int ack = SetRegisterValue(reg, regValue);
    // The chip takes a new speed after its acknowledgement; the host follows only then.
    if (parameter == CONFIG_BAUD_RATE && ack == 1) {
        // For this parameter regValue is the divisor just written, so dividing the base by it
        // gives the new speed. The global is updated as well because later port openings use it.
        g_sxBaudRate = VSDP_BAUD_BASE / regValue;
        serutilSetSpeed(g_sxPort, g_sxBaudRate);
    }
}

// Saving is an ordinary register write whose value acts as a command; KIND_SAVE only selects the
// success text.
void DLG_SX_SetConfig::OnSaveAllRegisters() {
    g_sxRegisters[VSDP_REG_SAVE_RESTORE] = VSDP_SAVE_REGISTERS;
    g_sxRegisterView = g_sxRegisters;
    g_sxRegistersChanged = true;
    SetRegisterValue(VSDP_REG_SAVE_RESTORE, VSDP_SAVE_REGISTERS, KIND_SAVE);
}

// Address and speed change only after an acknowledgement of 1. A closed port returns 0, so both
// globals then keep their values.
void DLG_SX_SetConfig::OnRestoreAllDefaults() {
    g_sxRegisters[VSDP_REG_SAVE_RESTORE] = VSDP_RESTORE_DEFAULTS;
    g_sxRegisterView = g_sxRegisters;
    g_sxRegistersChanged = true;
    if (SetRegisterValue(VSDP_REG_SAVE_RESTORE, VSDP_RESTORE_DEFAULTS, KIND_RESTORE) != 1) return;
    // The chip now answers at its default address and speed.
    g_sxAddress = VSDP_DEFAULT_ADDRESS;
    g_sxBaudRate = kDefaultBaud;
    serutilSetSpeed(g_sxPort, kDefaultBaud);
}

// Without the leading :: the name would resolve to this method, which takes no argument.
void DLG_SX_SetConfig::OnCloseButton() {
    ::OnCloseButton(*this);
}

// Controls other than the status line keep their colours.
void DLG_SX_SetConfig::OnCtlColor(ui::CtlColor& colors) {
    if (!colors.control || colors.control->id() != IDC_SC_STATUS) return;
    if (m_status == 1)
        colors.textColor = ui::rgb(0, 150, 0);
    else if (m_status == -1)
        colors.textColor = ui::rgb(150, 0, 0);
    else
        colors.textColor = ui::kBlack;
}
