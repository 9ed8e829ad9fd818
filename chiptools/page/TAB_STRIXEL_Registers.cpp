// The register image: reading all 256 registers, the connection report, and the save and
// restore commands of register 255.
#include <cstdio>

#include "app/shared/AppGlobals.h"
#include "app/shared/StatusLines.h"
#include "chiptools/common/ChipGlobals.h"
#include "chiptools/common/ReplyReaders.h"
#include "chiptools/page/ConnectionReport.h"
#include "chiptools/page/TAB_STRIXEL.h"
#include "devlib/serutil.h"
#include "devlib/vsdp/vsdpframes.h"
#include "devlib/vsdp/vsdpregisters.h"
#include "platform/clock.h"
#include "ui/MessageBox.h"

namespace {

constexpr int kStopStreamingWaitMs = 25;
constexpr int kRetryPauseMs = 5;
constexpr int kReplyLimitMs = 250;
constexpr int kSlowReplyLimitMs = 1000;
constexpr int kRetries = 5;
constexpr int kSlowRetries = 50;
constexpr int kRegisterCommandWaitMs = 10;
constexpr int kRestoreAckLimitMs = 1000;
constexpr int kDefaultBaudRate = 115200;

// Writes register 255 (save or restore), keeping the image and its view in step.
// False when the chip is not connected, so nothing was sent.
bool sendSaveRestore(uint8_t value) {
    // The image, its view and the changed flag are updated before the connection check, so they
    // change even when nothing is sent.
    g_sxRegisters[VSDP_REG_SAVE_RESTORE] = value;
    g_sxRegisterView = g_sxRegisters;
    g_sxRegistersChanged = true;
    const VsdpFrame frame = vsdpSetRegister(g_sxAddress, VSDP_REG_SAVE_RESTORE, value);
    if (!g_sxPortOpen) return false;
    // Clears old input, including an answer left by an earlier save, so that RestoreDefaults
    // cannot take it for its own acknowledgement.
    serutilRxFlush(g_sxPort);
    serutilSendBuffer(g_sxPort, frame.data(), frame.size(), 0);
    platform::sleepMilliseconds(kRegisterCommandWaitMs);
    return true;
}

}  // namespace

void TAB_STRIXEL::SaveRegisters() {
    // The chip's one-byte answer is left in the input.
    sendSaveRestore(VSDP_SAVE_REGISTERS);
}

void TAB_STRIXEL::RestoreDefaults() {
    if (!sendSaveRestore(VSDP_RESTORE_DEFAULTS)) return;
    const uint8_t ack = vsdpAddressCommand(g_sxAddress, VSDP_CMD_SET_REGISTER);
    // Without the acknowledgement the chip may still be at its old address and rate, so the
    // globals and the open port stay as they are.
    if (CheckReply(&ack, 1, kRestoreAckLimitMs) != 1) return;
    // The defaults put the chip at address 0 and 115200 baud; the baud list keeps its item.
    g_sxAddress = VSDP_DEFAULT_ADDRESS;
    g_sxBaudRate = kDefaultBaudRate;
    // The chip now talks at the default rate, so the port has to be reopened at that rate before
    // the next command.
    serutilClose(g_sxPort);
    serutilOpen(g_sxPort, kDefaultBaudRate, 0);
}

// Needs the port open. It stops any stream, then asks for one register at a time and repeats a
// request until it is answered or the retries run out. Returning false means the image is
// incomplete and the view has not been updated.
bool TAB_STRIXEL::ReadRegisterImage() {
    g_sxRegistersChanged = false;
    ClearStatusLines(true);
    SetStatus(1, "Getting device info...");
    StatusUpdate();
    // Repaints at once so the message is visible before the long read begins.
    if (Window* area = parent(); area && area->parent()) area->parent()->updateWindow();

    // If the read stops early, the registers after that point are 0 and not values of an earlier
    // chip.
    g_sxRegisters.fill(0);
    const int port = g_sxPort;
    const uint8_t address = g_sxAddress;
    const VsdpFrame stop = vsdpPing(address);
    if (serutilSendBuffer(port, stop.data(), stop.size(), 0) != 1) {
        ui::messageBox("Could not stop streaming...", "", ui::MB_OK, this);
        return false;
    }
    platform::sleepMilliseconds(kStopStreamingWaitMs);
    // Drops the ping's echo and the rest of the stream, which would otherwise be read as the first
    // register's reply.
    serutilRxFlush(port);

    const bool slow = g_sxSlowMode;
    const int limitMs = slow ? kSlowReplyLimitMs : kReplyLimitMs;
    const int retries = slow ? kSlowRetries : kRetries;
    auto& bar = progress(IDC_SX_PROGRESS);
    for (int r = 0; r < VSDP_REGISTER_COUNT; ++r) {
        // Register 128 shows 50 and register 255 shows 100.
        bar.setPos(r * 100 / 255);
        const VsdpFrame get = vsdpGetRegister(address, static_cast<uint8_t>(r));
        int failures = 0;
        while (true) {
            if (serutilSendBuffer(port, get.data(), get.size(), 0) != 1) {
                ui::messageBox("Could not send 'Get Memory' command...", "", ui::MB_OK, this);
                return false;
            }
            if (failures > 0) platform::sleepMilliseconds(kRetryPauseMs);
            uint8_t reply[VSDP_REPLY_GET_REGISTER] = {};
            if (ReadRegisterReply(reply, VSDP_REPLY_GET_REGISTER, limitMs) == 1) {
                // The value is the second byte of the reply.
                g_sxRegisters[r] = reply[1];
                break;
            }
            platform::sleepMilliseconds(kRetryPauseMs);
            // The first try is not a retry, so 5 retries mean 6 tries. If each read uses its full
            // 250 ms, a dead register costs about 1.5 seconds; in slow mode 51 tries take about 51
            // seconds.
            if (++failures > retries) {
                SetStatus(1, "");
                char text[96];
                std::snprintf(text, sizeof text, "Failed to read device register %d (%d comm. errors)", r,
                              failures);
                SetStatus(26, text);
                StatusUpdate();
                return false;
            }
        }
    }

    // A factory packet type is not for the bench: the chip goes back to its defaults.
    if (g_sxRegisters[VSDP_REG_PACKET_TYPE] > 199) {
        g_sxRegisters[VSDP_REG_PACKET_TYPE] = 3;
        // Restore must come before save, so that the defaults are what gets saved. Both set
        // g_sxRegistersChanged again, so the next report reads the chip afresh.
        RestoreDefaults();
        SaveRegisters();
    }
    // Register 255 carries commands, not a setting, so it is left out and the view keeps its own
    // value there.
    std::copy(g_sxRegisters.begin(), g_sxRegisters.end() - 1, g_sxRegisterView.begin());

    char text[32];
    // Seven plain digits, without the maker letters that SerialNumberText adds.
    std::snprintf(text, sizeof text, "%07d", vsdpSerialNumber(g_sxRegisters.data()));
    m_serialNumberText = text;
    m_packetTypeText = std::to_string(g_sxRegisterView[VSDP_REG_PACKET_TYPE]);

    SetStatus(4, "");
    StatusUpdate();
    bar.setPos(0);
    return true;
}

void TAB_STRIXEL::ShowConnectionReport(bool show) {
    // A failed read has already put its own message in the status lines, so return without
    // overwriting it. With show false, this refresh is all the call does.
    if (g_sxRegistersChanged && !ReadRegisterImage()) return;
    const std::string kept = g_statusLines.get(26);
    if (!show) return;
    if (g_sxRegisterView[VSDP_REG_DEVICE_TYPE] != VSDP_DEVICE_TYPE_CHIP) {
        ClearStatusLines(true);
        SetStatus(25, kept);
        SetStatus(26, "Error: Device type does not equal Strixel.");
        StatusUpdate();
        DisableDeviceButtons();
        // From here on NeedsChip refuses, as the device that answered is not a chip these tools
        // can handle.
        g_sxPortOpen = false;
        return;
    }
    ClearStatusLines(true);
    // g_sxPort counts from 0 and the report shows the COM number.
    for (const ReportLine& line : ConnectionReportLines(g_sxRegisterView, g_sxPort + 1))
        SetStatus(line.line, line.text);
    SetStatus(26, kept);
    StatusUpdate();
}
