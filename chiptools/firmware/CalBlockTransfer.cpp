#include "chiptools/firmware/CalBlockTransfer.h"

#include <algorithm>
#include <cerrno>
#include <cmath>
#include <cstring>
#include <optional>
#include <vector>

#include "app/routines/FrameChecksum.h"
#include "app/shared/StatusLines.h"
#include "chiptools/common/ChipGlobals.h"
#include "chiptools/common/PortProbe.h"
#include "chiptools/common/ReplyReaders.h"
#include "chiptools/firmware/BootloaderLink.h"
#include "chiptools/firmware/FirmwareImage.h"
#include "chiptools/firmware/SendUntilAcknowledged.h"
#include "devlib/serutil.h"
#include "platform/clock.h"
#include "platform/writefile.h"
#include "ui/MessageBox.h"

namespace {

constexpr uint8_t kCalEcho = (0 << 4) | VSDP_CMD_CAL_BLOCK;

bool IsGoodReadReply(const uint8_t* reply, int got, int block) {
    return got == VSDP_REPLY_CAL_BLOCK && reply[0] == kCalEcho && reply[1] == 0x01 &&
           reply[2] == static_cast<uint8_t>(block) && IsFrameChecksumValid(reply, got);
}

void FailAndDisconnect(FirmwareHost& host, const char* text) {
    SetStatusAndUpdate(host, 4, text);
    CloseChipPort();
    g_sxPortOpen.store(false);
}

// Shows an R-CAL failure on line 4.
void ReportReadFailure(FirmwareHost& host, const char* what, int err) {
    g_statusLines.format(4, "ERROR: %s %s... (%s)", what, kCalBlockOutputFile, std::strerror(err));
    host.StatusUpdate();
}

// How long the rest of a reply may still take once the 20 ms are over: its bytes at the port's
// line rate, and what a USB adapter may hold received bytes back (16 ms by default) with a few
// milliseconds for the machine.
constexpr int kAnsweringChipPolls = 200;
constexpr int kSilentBlocksForShortWait = 3;

int LateReplyPolls(int missingBytes) {
    constexpr int kMarginMs = 20;
    const int baud = std::max(g_sxBaudRate.load(), 1);
    return static_cast<int>(std::ceil(missingBytes * 10000.0 / baud)) + kMarginMs;
}

}  // namespace

int ReadCalBlocksToFile(FirmwareHost& host) {
    // A link or FIFO in the file's place is a file that cannot be created: said before the chip
    // is asked for a block.
    if (!platform::placeTakesWholeFile(kCalBlockOutputFile)) {
        ReportReadFailure(host, "Unable to create file", errno);
        return -1;
    }
    // Every block is read before the file is written, so a transfer that fails, or a chip that
    // does not give every block, leaves the last copy of the blocks as it was.
    std::vector<uint8_t> blocks(VSDP_CAL_BLOCK_COUNT * VSDP_CAL_BLOCK_SIZE, 0);
    int bad = 0;
    bool portFailed = false;
    // While the chip answers, a reply still missing after the 20 ms gets the old generous wait (a
    // loaded machine or adapter may hold it back); after a few blocks in a row that got no byte
    // at all, only the line time of the reply and a margin, so a silent chip holds the window
    // seconds, not a minute.
    int silentBlocks = 0;
    for (int n = 0; n < VSDP_CAL_BLOCK_COUNT; ++n) {
        // A late reply of the block before must not shift every block after it.
        DiscardChipInput();
        if (!SendToChip(vsdpCalBlock(0, static_cast<uint8_t>(n), nullptr, VSDP_CAL_OP_READ), true) ||
            LineHungUp(g_sxPort.load())) {
            portFailed = true;
            break;
        }
        platform::sleepMilliseconds(20);
        uint8_t reply[VSDP_REPLY_CAL_BLOCK] = {};
        int got = 0;
        serutilRead(g_sxPort.load(), reply, VSDP_REPLY_CAL_BLOCK, &got);
        got = std::max(got, 0);
        if (got < VSDP_REPLY_CAL_BLOCK) {
            if (LineHungUp(g_sxPort.load())) {
                portFailed = true;
                break;
            }
            const int missing = VSDP_REPLY_CAL_BLOCK - got;
            got += GatherReply(
                reply + got, missing,
                silentBlocks < kSilentBlocksForShortWait ? kAnsweringChipPolls : LateReplyPolls(missing));
        }
        silentBlocks = got > 0 ? 0 : silentBlocks + 1;
        if (IsGoodReadReply(reply, got, n)) {
            std::copy_n(reply + 3, VSDP_CAL_BLOCK_SIZE, blocks.begin() + n * VSDP_CAL_BLOCK_SIZE);
        } else {
            ++bad;
        }
    }
    if (portFailed) {
        SetStatusAndUpdate(host, 4, kPortErrorText);
        return -1;
    }
    if (bad > 0) {
        g_statusLines.format(4, "ERROR: %d calibration block(s) not read; %s kept as it was.", bad,
                             kCalBlockOutputFile);
        host.StatusUpdate();
        return bad;
    }
    switch (platform::writeWholeFile(kCalBlockOutputFile, blocks.data(), blocks.size())) {
        case platform::WriteOutcome::Written:
            break;
        case platform::WriteOutcome::NotCreated:
            ReportReadFailure(host, "Unable to create file", errno);
            return -1;
        case platform::WriteOutcome::NotWritten:
            ReportReadFailure(host, "Unable to write to file", errno);
            return -1;
    }
    return 0;
}

void WriteCalBlocksFromFile(FirmwareHost& host) {
    ClearStatusLines(true);
    host.StatusUpdate();

    ui::FileDialogOptions options;
    options.filter = kCalBlockFileFilter;
    std::optional<std::string> chosen = ui::openFileDialog(options);
    if (!chosen || chosen->empty()) return;
    host.FirmwareFilePath() = *chosen;

    std::vector<uint8_t> file;
    if (!ReadImageFile(*chosen, file, kMaxCalBlockFileBytes)) {
        SetStatusAndUpdate(host, 4, "ERROR: Error opening file...");
        return;
    }
    if (!ReopenChipPort(g_sxBaudRate.load())) {
        g_statusLines.format(16, "ERROR: Failed to open COMM port %d.", g_sxPort.load() + 1);
        host.StatusUpdate();
        CloseChipPort();
        g_sxPortOpen.store(false);
        return;
    }
    DiscardChipInput();

    // The chip has 256 blocks: bytes past them would wrap onto block 0 again.
    const size_t blocks = std::min<size_t>(file.size() / VSDP_CAL_BLOCK_SIZE, VSDP_CAL_BLOCK_COUNT);
    for (size_t n = 0; n < blocks; ++n) {
        const uint8_t* six = file.data() + n * VSDP_CAL_BLOCK_SIZE;
        const uint8_t number = static_cast<uint8_t>(n);
        SendToChip(vsdpCalBlock(0, number, six, VSDP_CAL_OP_UPDATE), true);
        VsdpFrame expected = vsdpCalBlockReply(0, number, six);
        int result = CheckReply(expected.data(), VSDP_REPLY_CAL_BLOCK, 1000);
        if (result == -1)
            return FailAndDisconnect(host, "TIMEOUT ERROR: No Response to 'Update Cal' command..");
        if (result == -2)
            return FailAndDisconnect(host, "INVALID ACK ERROR: Invalid Response to 'Update Cal' command..");
    }

    SendToChip(vsdpCalBlock(0, 0, nullptr, VSDP_CAL_OP_SAVE), true);
    const uint8_t zeros[VSDP_CAL_BLOCK_SIZE] = {};
    VsdpFrame saved = vsdpCalBlockReply(0, 0, zeros);
    int result = CheckReply(saved.data(), VSDP_REPLY_CAL_BLOCK, 5000);
    if (result == -1) return FailAndDisconnect(host, "TIMEOUT ERROR: No Response to 'Save Cal' command..");
    if (result == -2)
        return FailAndDisconnect(host, "INVALID ACK ERROR: Invalid Response to 'Save Cal' command..");

    g_statusLines.set(4, "Calibration Update Complete");
    host.SetProgress(100);
    host.StatusUpdate();
}
