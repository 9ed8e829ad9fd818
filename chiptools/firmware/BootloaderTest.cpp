/*
 * Programs the chip again and again through its bootloader, alternating two images, while
 * deliberately disturbing some block writes, and logs the attempts to a results file.
 * BootloaderTestThread loads the images and calls TestRun::iterate once per attempt, which enters
 * the bootloader, writes the image through WriteProgramMemoryTest, checks the CRC and resets the
 * chip. The disturbances are budgets in g_bootloaderTest that the block writes count down and the
 * thread refills before each attempt. Most failures end just the attempt; a port that does not
 * open or an entry request that cannot be sent ends the whole test.
 */
#include "chiptools/firmware/BootloaderTest.h"

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <ctime>
#include <vector>

#include "app/shared/StatusLines.h"
#include "chiptools/common/ChipGlobals.h"
#include "chiptools/common/ReplyReaders.h"
#include "chiptools/firmware/BootloaderLink.h"
#include "chiptools/firmware/FirmwareImage.h"
#include "chiptools/firmware/SendUntilAcknowledged.h"
#include "devlib/vsdp/vsdpregisters.h"
#include "platform/clock.h"
#include "platform/writefile.h"

BootloaderTestSettings g_bootloaderTest;

namespace {

std::tm LocalNow() {
    std::time_t now = std::time(nullptr);
    std::tm local{};
    localtime_r(&now, &local);
    return local;
}

// The results file, closed on every way out of the test. Created afresh; a link or FIFO in its
// place counts as a file that cannot be created. Every line is written as it comes, so a refused
// one (a full disk) is known at once; nothing is written after it.
class ResultsFile {
  public:
    explicit ResultsFile(const std::string& name) { file_.open(name, platform::WriteMode::Replace); }

    bool isOpen() const { return file_.isOpen(); }
    bool failed() const { return file_.failed(); }
    void write(const char* text) {
        if (!file_.failed()) file_.writeLines(text);
    }
    void writeAttempt(int k) {
        char line[48];
        std::snprintf(line, sizeof line, "Programming Attempt: %d.\n", k);
        write(line);
    }
    // Closes the file; true when every line reached it.
    bool close() { return file_.close(); }

  private:
    platform::GrowingFile file_;
};

constexpr const char* kResultsNotWrittenText = "ERROR: Could not write the results file... [THREAD CLOSED]";

// Page 0 is never disturbed. With every = 8 the pages are 8, 16, 24 and so on; every must not be
// 0.
bool IsFaultPage(int page, int every) {
    return page != 0 && page % every == 0;
}

// Next is also the result of a failed attempt; EndTest stops the loop in BootloaderTestThread.
enum class Iteration { Next, EndTest };

constexpr int kEntryTries = 10;
// Between the entry request and the single read of its reply.
constexpr int kReplyWaitMs = 10;

// Sends a frame; a failure is reported on line 17 with text.
bool SendOrReport(const VsdpFrame& frame, bool wait, const char* failureText) {
    if (SendToChip(frame, wait)) return true;
    g_statusLines.set(17, failureText);
    return false;
}

class TestRun {
  public:
    TestRun(FirmwareHost& host, ResultsFile& results) : host_(host), results_(results) {}

    Iteration iterate(int k, const std::vector<uint8_t>& image);

  private:
    // The failure ending of an iteration.
    Iteration fail() {
        // Callers set their status lines first, since this update is what shows them.
        host_.StatusUpdate();
        // Has to go out before the port is closed; the next attempt opens the port again.
        SendToChip(vsdpBootReset(), true);
        CloseChipPort();
        platform::sleepMilliseconds(100);
        return Iteration::Next;
    }
    Iteration endTest() {
        host_.StatusUpdate();
        CloseChipPort();
        return Iteration::EndTest;
    }
    void reportEntryMiss(int attempt, int result);
    bool enterFromApplicationMode();
    bool writeImage(const std::vector<uint8_t>& image);

    FirmwareHost& host_;
    ResultsFile& results_;
};

// Called by SendUntilAcknowledged for an attempt that brought no valid acknowledgement. -2 is a
// wrong reply; any other result is reported as a timeout.
void TestRun::reportEntryMiss(int attempt, int result) {
    if (result == -2) {
        results_.write("  -Invalid Ack setting firmware upgrade mode.\n");
        g_statusLines.format(17, "ERROR: Invalid Ack setting firmware upgrade mode. (Retry %d).", attempt);
    } else {
        results_.write("  -Timeout setting firmware upgrade mode.\n");
        g_statusLines.format(17, "ERROR: Timeout setting firmware upgrade mode. (Retry %d).", attempt);
    }
    host_.StatusUpdate();
}

// Second way into the bootloader, for a chip whose application is running. The ping stops a
// stream, as SendStop does in the calibration dialog; the pause and the discard then remove
// leftover stream bytes, which CheckReply could otherwise take for the answer to the upgrade
// request.
bool TestRun::enterFromApplicationMode() {
    const BootReply ack = BootReplyOf(VSDP_BOOT_STATUS_UPGRADE_MODE_SET);
    if (!SendOrReport(vsdpPing(0), false, "ERROR: Could not send 'Ping' command.")) return false;
    platform::sleepMilliseconds(50);
    DiscardChipInput();
    if (!SendOrReport(vsdpBootSetUpgradeMode(), false, kPortErrorText)) return false;
    int result = CheckReply(ack.bytes, VSDP_REPLY_BOOT, 1000);
    if (result == 1) return true;
    if (result == -1) {
        results_.write("  -Error: Timeout waiting for response to 'Set Firmware Upgrade Mode' command.\n");
        g_statusLines.set(14, "TIMEOUT ERROR: Could not set Firmware Upgrade Mode from Application mode..");
    } else {
        results_.write("  -Error: Invalid Response to  'Set Firmware Upgrade Mode' command.\n");
        g_statusLines.set(14,
                          "INVALID ACK ERROR: Could not set Firmware Upgrade Mode from Application mode..");
    }
    g_statusLines.set(15, "Programming failed at the first acknowledgement check.");
    g_statusLines.set(16, "- Verify the device is connected.");
    g_statusLines.set(17, "- Check the comm port settings.");
    return false;
}

bool TestRun::writeImage(const std::vector<uint8_t>& image) {
    const size_t length = image.size();
    SetStatusAndUpdate(host_, 5, "Programming Target Device . . .");
    for (size_t o = 0; o < length; o += VSDP_BOOT_BLOCK_SIZE) {
        // Pages are 2048 bytes, so offset 4096 is on page 2. All blocks of a page share its number
        // and can each draw on the disturbance budgets.
        if (!WriteProgramMemoryTest(ImageBlock(image, o), static_cast<int>(o / 2048))) {
            results_.write("Error: No response to 'Write Program Memory' command.\n");
            SetStatusAndUpdate(host_, 17, "ERROR: Ack not received for 'write program memory' command..");
            SendToChip(vsdpBootReset(), true);
            return false;
        }
        // Limits the status text to one update per 512 bytes: the block at offset 496 is the first
        // to pass and shows 512 bytes written.
        if ((o + 16) % 512 == 0) {
            g_statusLines.format(6, "Bytes Written: %d / %d", static_cast<int>(o + 16),
                                 static_cast<int>(length));
            host_.StatusUpdate();
        }
        host_.SetProgress(PercentOf(o, length));
    }
    return true;
}

// Makes one programming attempt, k counting from 0. Each stage needs the reply of the one before
// it, and a failed stage leaves at once through an ending that closes the port, so the next
// attempt starts by opening it.
Iteration TestRun::iterate(int k, const std::vector<uint8_t>& image) {
    ClearStatusLines(true);
    host_.StatusUpdate();
    g_statusLines.format(4, "Iteration: %d", k + 1);
    host_.StatusUpdate();
    results_.writeAttempt(k + 1);

    if (!ReopenChipPort(115200)) {
        g_statusLines.format(16, "ERROR: Failed to open COMM port %d.", g_sxPort.load() + 1);
        return endTest();
    }
    DiscardChipInput();
    platform::sleepMilliseconds(100);

    // Makes up to 10 tries, with 10 ms between a request and the reading of its reply.
    const int entry = SendUntilAcknowledged(
        vsdpBootSetUpgradeMode(), false, VSDP_BOOT_STATUS_UPGRADE_MODE_SET, kEntryTries, kReplyWaitMs,
        [this](int attempt, int result) { reportEntryMiss(attempt, result); });
    if (entry == kRequestNotSent) return endTest();
    const bool acknowledged = entry == 1;
    platform::sleepMilliseconds(100);
    if (!acknowledged) {
        // No acknowledgement from the bootloader: unless application mode is to be tried as well,
        // the attempt ends here, without a reset, and the test goes on.
        if (g_bootloaderTest.supportAppMode != 1) {
            CloseChipPort();
            platform::sleepMilliseconds(100);
            return Iteration::Next;
        }
        if (!enterFromApplicationMode()) return fail();
    }

    // Asks for the mode even after an acknowledged entry, so no block is sent before the chip has
    // confirmed that it is in the bootloader.
    if (!SendOrReport(vsdpBootGetMode(), false, kPortErrorText)) return fail();
    const BootReply inBootloader = BootReplyOf(VSDP_BOOT_STATUS_IN_BOOTLOADER);
    int mode = CheckReply(inBootloader.bytes, VSDP_REPLY_BOOT, 1000);
    if (mode == -1) {
        results_.write("  -Error: Timeout waiting for response to 'Get Mode' command.\n");
        g_statusLines.set(17, "TIMEOUT ERROR: No response to 'Get Mode' command..");
        return fail();
    }
    if (mode == -2) {
        results_.write("  -Error: Invalid Response to r 'Set Firmware Upgrade Mode' command.\n");
        g_statusLines.set(17, "INVALID ACK ERROR: Invalid response to 'Get Mode' command..");
        return fail();
    }

    bool written = writeImage(image);
    host_.SetProgress(static_cast<int>(std::min<size_t>(image.size(), 100)));
    if (!written) {
        SendToChip(vsdpBootReset(), true);
        platform::sleepMilliseconds(100);
        DiscardChipInput();
        CloseChipPort();
        return Iteration::Next;
    }

    if (!SendOrReport(vsdpBootCheckCrc(), true, kPortErrorText)) return fail();
    const BootReply right = BootReplyOf(VSDP_BOOT_STATUS_CRC_RIGHT);
    const BootReply wrong = BootReplyOf(VSDP_BOOT_STATUS_CRC_WRONG);
    // The order of the two expected replies matters: a match with the first gives 1, a match with
    // the second -3, and no complete reply in time -1.
    switch (CheckReplyEither(right.bytes, wrong.bytes, VSDP_REPLY_BOOT, 1000)) {
        case 1:
            results_.write("  -CRC Check Succeeded.\n");
            SetStatusAndUpdate(host_, 7, "CRC Check Succeeded. ");
            break;
        case -1:
            results_.write("  -Error: Timeout waiting for CRC response..\n");
            g_statusLines.set(17, "Timeout waiting for CRC response..");
            return fail();
        case -3:
            g_statusLines.set(17, "CRC Check Failed..");
            return fail();
        default:
            results_.write("  -Error: Invalid Response to 'Check CRC' command.\n");
            g_statusLines.set(17, "Invalid Response to 'Check CRC' Command..");
            return fail();
    }

    // Unlike the resets on the failure paths, this one has its reply checked, and the attempt
    // counts as a success only when that reply is right.
    if (!SendOrReport(vsdpBootReset(), true, kPortErrorText)) return fail();
    const BootReply resetAck = BootReplyOf(VSDP_BOOT_STATUS_RESET);
    int reset = CheckReply(resetAck.bytes, VSDP_REPLY_BOOT, 1000);
    if (reset == -1) {
        results_.write("  -Error: Timeout waiting for response to 'Reset' command.\n");
        g_statusLines.set(17, "TIMEOUT ERROR: No Response to 'Reset' command..");
        return fail();
    }
    if (reset == -2) {
        results_.write("  -Error: Invalid Response to 'Reset' command.\n");
        g_statusLines.set(17, "INVALID ACK ERROR: Invalid Response to 'Reset' command..");
        return fail();
    }
    results_.write("  -Result: Success.\n");
    g_statusLines.set(5, "Programming Target Device . . . [DONE]");
    g_statusLines.set(9, "Firmware Upgrade Complete.");
    g_statusLines.set(11, "[ Please power cycle the Strixel prior to use.] ");
    host_.StatusUpdate();
    CloseChipPort();
    host_.SetProgress(0);
    platform::sleepMilliseconds(50);
    return Iteration::Next;
}

}  // namespace

void ResetBootloaderTest() {
    g_bootloaderTest = BootloaderTestSettings{};
}

bool BootloaderTestActivated() {
    return g_bootloaderTest.activate && g_bootloaderTest.secondActivation;
}

// Both ends are included and the upper one comes first: RandomInRange(500, 0) gives 0 + rand %
// 501, so 0 to 500. high must not be below low, or the divisor can become 0. The generator is
// seeded from the clock on each call, so calls with the same bounds within one second return the
// same value.
int RandomInRange(int high, int low) {
    std::tm local = LocalNow();
    std::srand(
        static_cast<unsigned>(std::time(nullptr) + local.tm_year + local.tm_mon + local.tm_mday + 1901));
    return low + std::rand() % (high - low + 1);
}

// Writes one block, disturbing it while the budgets last, and returns true once the chip confirms
// it. retries is the total number of tries, so 1 means no repetition and anything lower fails
// without sending. Delays, cut frames and corrupted bytes occur on the first try only, which
// leaves later tries to show that the chip recovers; forced resends can occur on any try.
bool WriteProgramMemoryTest(const ProgramBlock& bytes, int page) {
    BootloaderTestSettings& t = g_bootloaderTest;
    if (t.retries < 1) return false;
    const BootReply written = BootReplyOf(VSDP_BOOT_STATUS_WRITTEN);
    for (int attempt = 0; attempt < t.retries; ++attempt) {
        const bool firstTry = attempt == 0;
        // Whatever is pending now answers an earlier request: see WriteProgramMemory.
        DiscardChipInput();
        uint8_t reply[VSDP_REPLY_BOOT] = {};
        int got = 0;
        int passes = 1;
        for (int pass = 0; pass < passes; ++pass) {
            // Built anew for each pass, so bytes corrupted in one pass do not carry over into the
            // next.
            VsdpFrame frame = vsdpBootWriteProgram(bytes.data());
            // A second pass sends the block again within the same try, and only the reply gathered
            // after the last pass is judged. The budget is checked in both passes: on page 8, a
            // value of 5 is 3 after one block.
            if (t.forcedResends > 0 && IsFaultPage(page, 8)) {
                --t.forcedResends;
                passes = 2;
            }
            // The frame goes out in two parts, its first 5 bytes and then the rest, so that a
            // delay can fall between them or the rest can be left out.
            SendToChip(frame.data(), 5, true);
            if (IsFaultPage(page, 12) && firstTry && t.introduceDelays == 1)
                platform::sleepMilliseconds(RandomInRange(500, 0));
            // A cut frame takes precedence over a corrupted one: on page 15, which qualifies for
            // both, the rest is dropped and corruptedPackets stays untouched while partialPackets
            // lasts.
            if (t.partialPackets > 0 && IsFaultPage(page, 5) && firstTry) {
                --t.partialPackets;
            } else {
                if (t.corruptedPackets > 0 && IsFaultPage(page, 3) && firstTry) {
                    --t.corruptedPackets;
                    // Changed after the frame was built, so nothing computed over these bytes is
                    // adjusted. The changes do not cancel out: 1 - 1 + 2 shifts the byte sum by 2
                    // modulo 256.
                    frame.bytes[7] = static_cast<uint8_t>(frame.bytes[7] + 1);
                    frame.bytes[8] = static_cast<uint8_t>(frame.bytes[8] - 1);
                    frame.bytes[9] = static_cast<uint8_t>(frame.bytes[9] + 2);
                }
                SendToChip(frame.data() + 5, frame.size() - 5, true);
            }
            // Waits up to 100 polls of 1 ms; after a cut frame this normally runs to its end
            // before the next try.
            got = GatherReply(reply, VSDP_REPLY_BOOT, 100);
        }
        if (got == VSDP_REPLY_BOOT && std::equal(reply, reply + VSDP_REPLY_BOOT, written.bytes)) return true;
    }
    return false;
}

// The name holds the serial number, month, day and year; tm_mon counts from 0 and tm_year from
// 1900, hence the additions. Another test of the same chip on the same day gets the same name and
// replaces the earlier file.
std::string BootloaderResultsFileName(long serialNumber) {
    std::tm local = LocalNow();
    char name[96];
    std::snprintf(name, sizeof name, "BootloaderTestResults_SN%ld_%02d_%02d_%02d.txt", serialNumber,
                  local.tm_mon + 1, local.tm_mday, local.tm_year + 1900);
    return name;
}

void BootloaderTestThread(FirmwareHost& host) {
    // Marks the port as closed for code that checks this flag, such as the register writes of the
    // calibration dialog, while the test opens and closes the port itself.
    g_sxPortOpen.store(false);
    // The settings as configured. The block writes count the budgets down in g_bootloaderTest, so
    // the refill before each attempt needs this untouched copy.
    const BootloaderTestSettings kept = g_bootloaderTest;
    host.FirmwareFilePath() = kTestImage1;
    host.SecondTestImageName() = kTestImage2;
    ClearStatusLines(true);
    host.StatusUpdate();

    // The images are looked for before the results file is made afresh, so a test that cannot
    // run leaves the results of an earlier one as they were.
    std::vector<uint8_t> images[2];
    // Both images must load even for a single attempt.
    if (!ReadImageFile(host.FirmwareFilePath(), images[0], VSDP_IMAGE_MAX_BYTES) ||
        !ReadImageFile(host.SecondTestImageName(), images[1], VSDP_IMAGE_MAX_BYTES)) {
        SetStatusAndUpdate(host, 4, "ERROR: Error opening file... [THREAD CLOSED]");
        return;
    }
    ResultsFile results(BootloaderResultsFileName(vsdpSerialNumber(g_sxRegisterView.data())));
    if (!results.isOpen()) {
        SetStatusAndUpdate(host, 4, "ERROR: Could not create the results file... [THREAD CLOSED]");
        return;
    }

    TestRun run(host, results);
    for (int k = 0; k < kept.iterations; ++k) {
        // Without the refill only the first attempts would be disturbed. The other settings are
        // not changed by the block writes and need no restoring.
        g_bootloaderTest.partialPackets = kept.partialPackets;
        g_bootloaderTest.forcedResends = kept.forcedResends;
        g_bootloaderTest.corruptedPackets = kept.corruptedPackets;
        // Even k writes the first image and odd k the second, so consecutive attempts use
        // different contents.
        if (run.iterate(k, images[k % 2]) == Iteration::EndTest) break;
        // A test whose attempts are no longer recorded ends with the attempt under way.
        if (results.failed()) break;
    }
    // Also reached after the break on a failed write, so a lost line is reported here in either
    // case.
    if (!results.close()) SetStatusAndUpdate(host, 4, kResultsNotWrittenText);
}
