// The chip reply readers on a real serial path: a scripted line (the test writes the device's
// bytes) and the simulated chip on a pseudo-terminal.
#include "chiptools/common/ReplyReaders.h"

#include <gtest/gtest.h>
#include <time.h>

#include <chrono>
#include <string>
#include <thread>

#include "chiptools/common/ChipGlobals.h"
#include "devlib/serutil.h"
#include "devlib/vsdp/vsdpframes.h"
#include "platform/clock.h"
#include "tests/support/chipports.h"

namespace {

// Exercises CheckReply, CheckReplyEither and ReadRegisterReply through an open serial port. Most
// tests call openScripted, put bytes on the line with deviceSends or sendLater, and compare the
// reader's result code; the last one lets the simulated chip answer real command frames. The
// readers take neither port nor address as arguments, so the globals g_sxPort and g_sxAddress have
// to be set before they are called. Port numbers count from 0, which is why port 2 goes with line
// or chip 3.
constexpr int kPort = 2;  // COM3

std::string bytes(std::initializer_list<uint8_t> list) {
    return std::string(list.begin(), list.end());
}

double threadCpuSeconds() {
    timespec ts{};
    clock_gettime(CLOCK_THREAD_CPUTIME_ID, &ts);
    return static_cast<double>(ts.tv_sec) + static_cast<double>(ts.tv_nsec) * 1e-9;
}

class ReplyReaders : public ::testing::Test {
  protected:
    void SetUp() override { g_sxPort = kPort; }

    // The test plays the device: opens COM3 on a bare pseudo-terminal.
    void openScripted() {
        line = &ports.addLine(3);
        ASSERT_EQ(serutilOpen(kPort, 115200, 0), 1) << serutilLastError();
    }
    // Writes bytes as the device and waits until the host has them all waiting.
    void deviceSends(const std::string& data) {
        ASSERT_TRUE(line->write(data));
        // The deadline keeps lost bytes from hanging the test; the reader's result then shows the
        // failure.
        const double deadline = platform::monotonicSeconds() + 5.0;
        int count = 0;
        // Counts everything waiting, not just the new bytes, so leftovers from an earlier case
        // would end the wait too soon. Empty data ends it at once, since 0 is not below 0.
        while (serutilRxCount(kPort, &count) && count < static_cast<int>(data.size()) &&
               platform::monotonicSeconds() < deadline)
            platform::sleepSeconds(0.001);
    }
    int pending() {
        // Starts at -1 so that a count that was never filled in cannot pass for an empty input.
        int count = -1;
        serutilRxCount(kPort, &count);
        return count;
    }
    // The data is captured by value because callers pass temporaries that are gone before the
    // thread writes. Each call needs a joinWriter before the test ends: a thread still joinable
    // when the fixture is destroyed ends the program.
    void sendLater(const std::string& data, int ms) {
        writer = std::thread([this, data, ms] {
            std::this_thread::sleep_for(std::chrono::milliseconds(ms));
            line->write(data);
        });
    }
    void joinWriter() {
        if (writer.joinable()) writer.join();
    }

    tbtest::ChipPorts ports;
    tbtest::PtyPair* line = nullptr;  // the scripted device
    std::thread writer;
};

struct CheckCase {
    const char* name;
    std::string sent;
    int n;
    // 0 means a single read with no waiting: a reply already there is still found, and a partial
    // one gives -1.
    int limitMs;
    // 1 is a match, -1 too few bytes in time, -2 a full-length reply that differs, and -3 the
    // second of two accepted replies.
    int expected;
};

TEST_F(ReplyReaders, CheckReplyComparesWhatArrived) {
    const uint8_t want[] = {0x0F, 0x41, 0xB0};
    const CheckCase cases[] = {
        {"exact reply", bytes({0x0F, 0x41, 0xB0}), 3, 200, 1},
        {"another reply", bytes({0x0F, 0x40, 0xB1}), 3, 200, -2},
        {"too short", bytes({0x0F, 0x41}), 3, 100, -1},
        {"nothing", "", 3, 100, -1},
        {"single read, reply there", bytes({0x0F, 0x41, 0xB0}), 3, 0, 1},
        {"single read, nothing there", "", 3, 0, -1},
        {"single read, part there", bytes({0x0F}), 3, 0, -1},
        {"one byte of a longer reply", bytes({0x0F, 0x99}), 1, 200, 1},
    };
    openScripted();
    for (const auto& c : cases) {
        // Cases can leave bytes behind, as the last one does with 0x99, so each starts from an
        // empty input.
        serutilRxFlush(kPort);
        deviceSends(c.sent);
        EXPECT_EQ(CheckReply(want, c.n, c.limitMs), c.expected) << c.name;
    }
}

TEST_F(ReplyReaders, CheckReplyLeavesInputAlone) {
    openScripted();
    const uint8_t echo = 0x50;
    deviceSends(bytes({0x50, 0x51, 0x52}));
    EXPECT_EQ(CheckReply(&echo, 1, 100), 1);
    EXPECT_EQ(pending(), 2) << "bytes behind the reply stay for the next reader";
}

TEST_F(ReplyReaders, ReplyInTwoPiecesIsGathered) {
    openScripted();
    const uint8_t want[] = {0x0F, 0x31, 0xC0};
    // The first byte is already waiting when the reader starts and the other two follow about 40
    // ms later, so the reader has to keep what it has across reads.
    deviceSends(bytes({0x0F}));
    sendLater(bytes({0x31, 0xC0}), 40);
    EXPECT_EQ(CheckReply(want, 3, 2000), 1);
    joinWriter();
}

TEST_F(ReplyReaders, ReplyAfterTheLimitIsNoReply) {
    openScripted();
    const uint8_t echo = 0x08;
    // The byte comes 300 ms after the reader's 100 ms limit has run out.
    sendLater(bytes({0x08}), 400);
    EXPECT_EQ(CheckReply(&echo, 1, 100), -1);
    joinWriter();
}

TEST_F(ReplyReaders, CheckReplyEitherTellsTheTwoRepliesApart) {
    // The two replies share only their first byte, so telling 1 from -3 depends on the later ones.
    const uint8_t first[] = {0x0F, 0x41, 0xB0};
    const uint8_t second[] = {0x0F, 0x40, 0xB1};
    const CheckCase cases[] = {
        {"first", bytes({0x0F, 0x41, 0xB0}), 3, 200, 1},
        {"second", bytes({0x0F, 0x40, 0xB1}), 3, 200, -3},
        {"neither", bytes({0x0F, 0x30, 0xC1}), 3, 200, -2},
        {"too short", bytes({0x0F, 0x41}), 3, 100, -1},
        {"nothing", "", 3, 100, -1},
    };
    openScripted();
    for (const auto& c : cases) {
        serutilRxFlush(kPort);
        deviceSends(c.sent);
        EXPECT_EQ(CheckReplyEither(first, second, c.n, c.limitMs), c.expected) << c.name;
    }
}

std::string frameText(const VsdpFrame& f) {
    return std::string(f.bytes, f.bytes + f.length);
}

TEST_F(ReplyReaders, RegisterReplyMustCarryTheChipsAddressAndSum) {
    std::string badSum = frameText(vsdpRegisterReply(3, 22));
    // Changes only the last byte, so the address and the value 22 stay right and the sum alone
    // causes the refusal.
    badSum[2] = static_cast<char>(badSum[2] + 1);
    const CheckCase cases[] = {
        {"address 3, good sum", frameText(vsdpRegisterReply(3, 22)), 3, 250, 1},
        {"address 0 echo", frameText(vsdpRegisterReply(0, 22)), 3, 250, -2},
        {"bad sum", badSum, 3, 250, -2},
        {"short", bytes({0x31, 22}), 3, 100, -1},
        {"nothing", "", 3, 100, -1},
    };
    openScripted();
    // The replies are judged against this address: the frame built for address 0 is well formed
    // and still gives -2.
    g_sxAddress = 3;
    for (const auto& c : cases) {
        serutilRxFlush(kPort);
        // A stray byte behind a whole reply must be gone afterwards too.
        deviceSends(c.sent.size() == 3 ? c.sent + bytes({0xEE}) : c.sent);
        uint8_t reply[3] = {};
        EXPECT_EQ(ReadRegisterReply(reply, 3, c.limitMs), c.expected) << c.name;
        // Unlike CheckReply, which leaves later bytes for the next reader, this one empties the
        // input whatever its result. For a whole reply that means four bytes sent, three read and
        // none left.
        EXPECT_EQ(pending(), 0) << c.name << ": pending input discarded";
        if (c.expected == 1) {
            EXPECT_EQ(reply[1], 22);
        }
    }
}

TEST_F(ReplyReaders, ReadOnAClosedPortFailsAtOnce) {
    openScripted();
    serutilClose(kPort);
    const uint8_t echo = 0x00;
    uint8_t reply[3];
    // Each call may wait 3000 ms, so even one of them waiting out its limit would break the 2.5 s
    // bound on both together.
    const double start = platform::monotonicSeconds();
    EXPECT_EQ(CheckReply(&echo, 1, 3000), -1);
    EXPECT_EQ(ReadRegisterReply(reply, 3, 3000), -1);
    EXPECT_LT(platform::monotonicSeconds() - start, 2.5) << "no wait for a reply that cannot come";
}

// A long wait for a reply sleeps between empty reads instead of holding a core.
TEST_F(ReplyReaders, WaitingForASilentChipSleeps) {
    openScripted();
    const uint8_t echo = 0x08;
    const double wallStart = platform::monotonicSeconds();
    const double cpuStart = threadCpuSeconds();
    EXPECT_EQ(CheckReply(&echo, 1, 600), -1);
    const double wall = platform::monotonicSeconds() - wallStart;
    const double cpu = threadCpuSeconds() - cpuStart;
    // The lower bound proves the reader really waited; without it, one that gave up at once would
    // pass the processor time check.
    EXPECT_GE(wall, 0.6);
    EXPECT_LT(cpu, wall * 0.5) << "cpu " << cpu << " s over " << wall << " s";
}

TEST_F(ReplyReaders, SimulatedChipAnswersTheReaders) {
    sim::StrixelConfig cfg;
    cfg.address = 3;
    sim::PtyStrixel& chip = ports.addChip(3, cfg);
    ASSERT_EQ(serutilOpen(kPort, 115200, 0), 1) << serutilLastError();
    g_sxAddress = 3;

    const VsdpFrame ping = vsdpPing(3);
    ASSERT_EQ(serutilSendBuffer(kPort, ping.data(), ping.size(), 0), 1);
    const uint8_t echo = 0x30;
    // Takes the one-byte echo out of the input, so the register reply read next starts at its own
    // first byte.
    EXPECT_EQ(CheckReply(&echo, 1, 1000), 1);

    const VsdpFrame get = vsdpGetRegister(3, VSDP_REG_DEVICE_TYPE);
    ASSERT_EQ(serutilSendBuffer(kPort, get.data(), get.size(), 0), 1);
    uint8_t reply[3] = {};
    EXPECT_EQ(ReadRegisterReply(reply, 3, 250), 1);
    EXPECT_EQ(reply[0], 0x31);
    EXPECT_EQ(reply[1], VSDP_DEVICE_TYPE_CHIP);

    // The request is the same one that was just answered with 1, so the -2 below comes from the
    // altered reply alone.
    chip.chip().updateFaults([](sim::StrixelFaults& f) { f.corruptReplies = 1; });
    ASSERT_EQ(serutilSendBuffer(kPort, get.data(), get.size(), 0), 1);
    EXPECT_EQ(ReadRegisterReply(reply, 3, 250), -2);
}

}  // namespace
