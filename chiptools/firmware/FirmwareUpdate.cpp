#include "chiptools/firmware/FirmwareUpdate.h"

#include <unistd.h>

#include <algorithm>
#include <cstdio>
#include <optional>

#include "app/shared/StatusLines.h"
#include "chiptools/common/ChipGlobals.h"
#include "chiptools/common/ReplyReaders.h"
#include "chiptools/firmware/BootloaderLink.h"
#include "chiptools/firmware/SendUntilAcknowledged.h"
#include "devlib/serutil.h"
#include "platform/clock.h"
#include "platform/folders.h"
#include "ui/MessageBox.h"

namespace {

constexpr int kTries = 10;
// Between a short request and the single read of its reply.
constexpr int kReplyWaitMs = 10;

// Every way out after the file dialog: the program's folder is the current directory again.
struct ProgramFolderRestore {
    ~ProgramFolderRestore() {
        std::string folder = platform::programFolder();
        if (!folder.empty() && chdir(folder.c_str()) != 0) {
            // Nothing more to do: the next relative file simply lands where the cwd is.
        }
    }
};

// The other chip tools stay disabled from the file's choice to every end of the update.
struct OtherToolsDisabled {
    explicit OtherToolsDisabled(FirmwareHost& host) : host_(host) { host_.SetOtherToolsEnabled(false, true); }
    ~OtherToolsDisabled() { host_.SetOtherToolsEnabled(true, true); }
    FirmwareHost& host_;
};

void EndWithPortClosed(FirmwareHost& host) {
    host.StatusUpdate();
    CloseChipPort();
}

// Steps of the upgrade-mode entry; false when a request could not be sent (already reported).
bool EnterUpgradeMode(FirmwareHost& host, bool& acknowledged) {
    const VsdpFrame setMode = vsdpBootSetUpgradeMode();
    const int entry =
        SendUntilAcknowledged(setMode, false, VSDP_BOOT_STATUS_UPGRADE_MODE_SET, kTries, kReplyWaitMs);
    if (entry == kRequestNotSent) {
        EndWithPortClosed(host);
        return false;
    }
    acknowledged = entry == 1;
    platform::sleepMilliseconds(100);
    if (acknowledged) return true;

    // The chip may be running its application: a ping stops any stream first.
    const BootReply ack = BootReplyOf(VSDP_BOOT_STATUS_UPGRADE_MODE_SET);
    const VsdpFrame ping = vsdpPing(0);
    for (int i = 0; i < kTries && !acknowledged; ++i) {
        if (!SendToChip(ping, false)) {
            g_statusLines.set(17, "ERROR: Could not send 'Ping' command.");
            EndWithPortClosed(host);
            return false;
        }
        platform::sleepMilliseconds(50);
        DiscardChipInput();
        if (!SendToChip(setMode, false)) {
            g_statusLines.set(17, kPortErrorText);
            EndWithPortClosed(host);
            return false;
        }
        platform::sleepMilliseconds(kReplyWaitMs);
        acknowledged = CheckReply(ack.bytes, VSDP_REPLY_BOOT, 0) == 1;
    }
    platform::sleepMilliseconds(100);
    return true;
}

// A 'Get Mode' answered after its single read is asked again, and the second reply then comes
// after the first was taken: read as block 0's acknowledgement, it has block 0 sent again, and
// the chip (whose write request carries no address) holds it twice. So the late replies land
// first: what arrives is discarded until the line has been quiet for one reply wait, for at most
// as long as the 'Get Mode' tries may take.
void DiscardLateReplies() {
    uint8_t scrap[64];
    int quietMs = 0;
    for (int waitedMs = 0; quietMs < kReplyWaitMs && waitedMs < kTries * kReplyWaitMs; ++waitedMs) {
        platform::sleepMilliseconds(1);
        int got = 0;
        serutilRead(g_sxPort.load(), scrap, sizeof scrap, &got);
        quietMs = got > 0 ? 0 : quietMs + 1;
    }
    DiscardChipInput();
}

bool ConfirmBootloaderMode(FirmwareHost& host) {
    const int result =
        SendUntilAcknowledged(vsdpBootGetMode(), false, VSDP_BOOT_STATUS_IN_BOOTLOADER, kTries, kReplyWaitMs);
    if (result == 1) {
        DiscardLateReplies();
        return true;
    }
    if (result != kRequestNotSent) {
        g_statusLines.set(14, result == -2 ? "INVALID ACK ERROR: Invalid response to 'Get Mode' command.."
                                           : "TIMEOUT ERROR: No response to 'Get Mode' command..");
        g_statusLines.set(15, "- Verify the device is connected.");
        g_statusLines.set(16, "- Check the comm port settings.");
    }
    EndWithPortClosed(host);
    return false;
}

bool ProgramImage(FirmwareHost& host, const std::vector<uint8_t>& image) {
    const size_t length = image.size();
    for (size_t o = 0; o < length; o += VSDP_BOOT_BLOCK_SIZE) {
        const bool closing = IsClosingBlock(o, length);
        if (!WriteProgramMemory(ImageBlock(image, o), static_cast<int>(o / 2048), host, closing)) {
            if (!closing) {
                g_statusLines.set(14, "ERROR: Ack not received for 'write program memory' command..");
                g_statusLines.set(15, "- Verify the device is connected.");
                g_statusLines.set(16, "- Check the comm port settings.");
                EndWithPortClosed(host);
                return false;
            }
            g_statusLines.set(9, "Note: Configuration bits not written.");
        }
        if ((o + 16) % 512 == 0) {
            g_statusLines.format(6, "Percentage Complete: %d%%", std::min(100, PercentOf(o + 16, length)));
            host.StatusUpdate();
        }
        host.SetProgress(PercentOf(o, length));
    }
    host.SetProgress(static_cast<int>(std::min<size_t>(length, 100)));
    return true;
}

bool CheckImageCrc(FirmwareHost& host) {
    const BootReply right = BootReplyOf(VSDP_BOOT_STATUS_CRC_RIGHT);
    const BootReply wrong = BootReplyOf(VSDP_BOOT_STATUS_CRC_WRONG);
    const VsdpFrame checkCrc = vsdpBootCheckCrc();
    for (int i = 0; i < kTries; ++i) {
        if (!SendToChip(checkCrc, true)) {
            g_statusLines.set(17, kPortErrorText);
            EndWithPortClosed(host);
            return false;
        }
        int result = CheckReplyEither(right.bytes, wrong.bytes, VSDP_REPLY_BOOT, 1000);
        if (result == 1) {
            SetStatusAndUpdate(host, 7, "CRC Check Succeeded. ");
            return true;
        }
        if (result == -3) {
            g_statusLines.set(17, "CRC Check Failed..");
            EndWithPortClosed(host);
            return false;
        }
        if (i == kTries - 1) {
            if (result == -1) {
                g_statusLines.set(14, "TIMEOUT ERROR: No response to 'Check CRC' command..");
                g_statusLines.set(15, "- Verify integrity of firmware file.");
            } else {
                g_statusLines.set(14, "INVALID ACK ERROR: Invalid Response to 'Check CRC' Command..");
                g_statusLines.set(15, "- Verify the device is connected.");
                g_statusLines.set(16, "- Check the comm port settings.");
            }
        }
    }
    EndWithPortClosed(host);
    return false;
}

bool ResetChip(FirmwareHost& host) {
    const int result =
        SendUntilAcknowledged(vsdpBootReset(), true, VSDP_BOOT_STATUS_RESET, kTries, kReplyWaitMs);
    if (result == 1) return true;
    if (result != kRequestNotSent)
        g_statusLines.set(17, result == -2 ? "INVALID ACK ERROR: Invalid Response to 'Reset' command.."
                                           : "TIMEOUT ERROR: No Response to 'Reset' command..");
    EndWithPortClosed(host);
    return false;
}

}  // namespace

void SetStatusAndUpdate(FirmwareHost& host, int line, const std::string& text) {
    g_statusLines.set(line, text);
    host.StatusUpdate();
}

bool WriteProgramMemory(const ProgramBlock& block, int /*blockIndex*/, FirmwareHost& host, bool closing) {
    const BootReply written = BootReplyOf(VSDP_BOOT_STATUS_WRITTEN);
    const VsdpFrame frame = vsdpBootWriteProgram(block.data());
    for (int attempt = 0; attempt < kTries; ++attempt) {
        // Whatever is pending now answers an earlier request (a late acknowledgement, a second
        // reply): taken for this block's, it would have the chip write a block twice.
        const double asked = platform::monotonicSeconds();
        DiscardChipInput();
        SendToChip(frame, true);
        uint8_t reply[VSDP_REPLY_BOOT] = {};
        int got = GatherReply(reply, VSDP_REPLY_BOOT, 200, asked);
        if (got == VSDP_REPLY_BOOT && std::equal(reply, reply + VSDP_REPLY_BOOT, written.bytes)) return true;
        if (closing) {
            g_statusLines.set(14, "ERROR: Ack not received for 'write program memory' command..");
            g_statusLines.format(15, "Attempting retry number %d", attempt);
        }
        host.StatusUpdate();
    }
    return false;
}

void FirmwareUpdateThread(FirmwareHost& host) {
    ClearStatusLines(true);
    host.StatusUpdate();

    ui::FileDialogOptions options;
    options.filter = kFirmwareFileFilter;
    std::optional<std::string> chosen = ui::openFileDialog(options);
    ProgramFolderRestore restoreFolder;
    if (!chosen || chosen->empty()) return;
    host.FirmwareFilePath() = *chosen;
    OtherToolsDisabled toolsOff(host);

    g_sxPortOpen.store(false);
    std::vector<uint8_t> image;
    // An empty image would be announced as programmed without a block written.
    if (!ReadImageFile(*chosen, image, VSDP_IMAGE_MAX_BYTES) || image.empty()) {
        SetStatusAndUpdate(host, 4, "ERROR: Error opening file... [THREAD CLOSED]");
        return;
    }
    if (!ReopenChipPort(115200)) {
        g_statusLines.format(3, "ERROR: Failed to open COMM port %d.", g_sxPort.load() + 1);
        EndWithPortClosed(host);
        return;
    }
    DiscardChipInput();
    platform::sleepMilliseconds(10);

    bool acknowledged = false;
    if (!EnterUpgradeMode(host, acknowledged)) return;
    if (acknowledged && !ConfirmBootloaderMode(host)) return;

    SetStatusAndUpdate(host, 5, "Programming Target Device . . .");
    if (!ProgramImage(host, image)) return;
    if (!CheckImageCrc(host)) return;
    if (!ResetChip(host)) return;

    g_statusLines.set(5, "Programming Target Device . . . [DONE]");
    g_statusLines.set(9, "Firmware Upgrade Complete.");
    g_statusLines.set(11, "[ Please power cycle and reconnect prior to use.] ");
    host.StatusUpdate();
    CloseChipPort();
    host.SetProgress(0);
}
