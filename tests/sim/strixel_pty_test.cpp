// The simulated chip on its pseudo-terminal, seen from a host using plain termios.

#include <gtest/gtest.h>

#include <chrono>
#include <thread>

#include "chiptools/protocol/vsdp.h"
#include "chiptools/protocol/vsdpframes.h"
#include "sim/strixel/ptystrixel.h"
#include "termioshost.h"

namespace {

using Bytes = std::vector<uint8_t>;
constexpr int kNoReplyMs = 150;  // long enough for a reply that would come, short enough to keep tests quick

// Polls every 2 ms and returns false when the time runs out. The last look after the deadline
// counts a condition that came true during the final sleep.
bool waitFor(const std::function<bool()>& condition, int ms = 5000) {
    const auto end = std::chrono::steady_clock::now() + std::chrono::milliseconds(ms);
    while (std::chrono::steady_clock::now() < end) {
        if (condition()) return true;
        std::this_thread::sleep_for(std::chrono::milliseconds(2));
    }
    return condition();
}

TEST(StrixelPty, PingAnswersOnlyAtItsAddressAndSpeed) {
    sim::StrixelConfig cfg;
    cfg.address = 5;
    cfg.baudDivisor = 4;  // 230400
    sim::PtyStrixel dev(cfg);
    TermiosHost host;
    ASSERT_TRUE(host.open(dev.path(), 230400));
    // The address is in the high half of the echo: 5 gives 0x50, with 0 for the ping in the low
    // half.
    EXPECT_EQ(host.ask(vsdpPing(5).vector(), 1), Bytes{0x50});
    EXPECT_TRUE(host.ask(vsdpPing(0).vector(), 1, kNoReplyMs).empty()) << "other address";
    ASSERT_TRUE(host.setBaud(115200));
    EXPECT_TRUE(host.ask(vsdpPing(5).vector(), 1, kNoReplyMs).empty()) << "other speed";
    // The bytes sent at the wrong speed did arrive and were ignored, so the silence is not a
    // broken connection.
    EXPECT_GT(dev.chip().bytesIgnored(), 0u);
    ASSERT_TRUE(host.setBaud(230400));
    // The bytes ignored before must not stay behind as half a frame and spoil this ping.
    EXPECT_EQ(host.ask(vsdpPing(5).vector(), 1), Bytes{0x50});
}

TEST(StrixelPty, RegisterWriteThenRead) {
    sim::PtyStrixel dev;
    TermiosHost host;
    ASSERT_TRUE(host.open(dev.path(), 115200));
    // Written out in full to fix the byte layout: 0x01 + 22 + 0xE9 = 256.
    EXPECT_EQ(host.ask(vsdpGetRegister(0, VSDP_REG_DEVICE_TYPE).vector(), 3), (Bytes{0x01, 22, 0xE9}));
    EXPECT_EQ(host.ask(vsdpSetRegister(0, VSDP_REG_PACKET_TYPE, 9).vector(), 1), Bytes{0x02});
    EXPECT_EQ(host.ask(vsdpGetRegister(0, VSDP_REG_PACKET_TYPE).vector(), 3), vsdpRegisterReply(0, 9).vector());
    EXPECT_EQ(dev.chip().registers()[VSDP_REG_PACKET_TYPE], 9);
    EXPECT_EQ(dev.chip().savedRegisters()[VSDP_REG_PACKET_TYPE], 3) << "not saved yet";
}

TEST(StrixelPty, AddressAndSpeedChangeAfterTheEcho) {
    sim::PtyStrixel dev;
    TermiosHost host;
    ASSERT_TRUE(host.open(dev.path(), 115200));
    // The echo still carries the old address 0; from the next request on the chip is at 3.
    EXPECT_EQ(host.ask(vsdpSetRegister(0, VSDP_REG_DEVICE_ADDRESS, 3).vector(), 1), Bytes{0x02});
    EXPECT_EQ(host.ask(vsdpSetRegister(3, VSDP_REG_BAUD_DIVISOR, 2).vector(), 1), Bytes{0x32})
        << "echo at the new address, the old speed";
    // Address 3 is right but the host is still at 115200, while divisor 2 has moved the chip to
    // 460800.
    EXPECT_TRUE(host.ask(vsdpPing(3).vector(), 1, kNoReplyMs).empty());
    ASSERT_TRUE(host.setBaud(460800));
    EXPECT_EQ(host.ask(vsdpPing(3).vector(), 1), Bytes{0x30});
}

TEST(StrixelPty, RestoreDefaultsMovesToAddressZeroAnd115200AfterTheEcho) {
    sim::StrixelConfig cfg;
    cfg.address = 2;
    cfg.baudDivisor = 1;
    sim::PtyStrixel dev(cfg);
    TermiosHost host;
    ASSERT_TRUE(host.open(dev.path(), 921600));
    // The 0x22 shows that the echo leaves with the old address, and at the old speed, since the
    // host has not switched yet.
    EXPECT_EQ(host.ask(vsdpSetRegister(2, VSDP_REG_SAVE_RESTORE, VSDP_RESTORE_DEFAULTS).vector(), 1), Bytes{0x22});
    EXPECT_TRUE(host.ask(vsdpPing(2).vector(), 1, kNoReplyMs).empty());
    ASSERT_TRUE(host.setBaud(115200));
    EXPECT_EQ(host.ask(vsdpPing(0).vector(), 1), Bytes{0x00});
    // The register holds the lowest byte of the serial number: 95757 modulo 256 is 13.
    EXPECT_EQ(host.ask(vsdpGetRegister(0, VSDP_REG_SERIAL_NUMBER).vector(), 3)[1], 95757 & 0xFF)
        << "identity survives the restore";
}

TEST(StrixelPty, SurvivesTheHostClosingAndReopening) {
    sim::PtyStrixel dev;
    TermiosHost host;
    for (int round = 0; round < 3; ++round) {
        ASSERT_TRUE(host.open(dev.path(), 115200)) << round;
        EXPECT_EQ(host.ask(vsdpPing(0).vector(), 1), Bytes{0x00}) << round;
        host.close();
        // The chip notices the close in its own time. Without waiting, the next open could come
        // before the close has been seen and the counts would be off.
        ASSERT_TRUE(waitFor([&] { return dev.chip().closeCount() == round + 1; })) << round;
    }
    EXPECT_EQ(dev.chip().openCount(), 3);
}

TEST(StrixelPty, NoStaleBytesAfterReopenWhileStreaming) {
    sim::StrixelConfig cfg;
    // 1 kHz of 19-byte packets is more than the roughly 606 a second that 115200 baud can carry,
    // so the line is full when the host closes it.
    cfg.rateDivisor = 1;  // 1 kHz
    sim::PtyStrixel dev(cfg);
    TermiosHost host;
    ASSERT_TRUE(host.open(dev.path(), 115200));
    ASSERT_TRUE(host.write(vsdpStartStreaming(0).vector()));
    EXPECT_EQ(host.read(19, 2000).size(), 19u);
    host.close();
    ASSERT_TRUE(waitFor([&] { return dev.chip().closeCount() == 1; }));
    // At the line's speed about 30 packets go by in this time, and none of them may turn up after
    // the reopen.
    std::this_thread::sleep_for(std::chrono::milliseconds(50));  // the chip streams on to nobody
    ASSERT_TRUE(host.open(dev.path(), 115200));
    // What arrives now are whole packets: nothing queued while the host was away.
    const Bytes first = host.read(19, 2000);
    ASSERT_EQ(first.size(), 19u);
    // A stream packet at address 0 begins with 0x05 and then its type. Leftover bytes would most
    // likely put something else here.
    EXPECT_EQ(first[0], 0x05);
    EXPECT_EQ(first[1], 3);
    // The stream is still running, so the byte read may belong to a packet and not to the ping;
    // its value is therefore not checked.
    EXPECT_EQ(host.ask(vsdpPing(0).vector(), 1, 2000).size(), 1u);
}

TEST(StrixelPty, RecordsFramesWithTheHostSpeed) {
    sim::PtyStrixel dev;
    TermiosHost host;
    ASSERT_TRUE(host.open(dev.path(), 115200));
    ASSERT_EQ(host.ask(vsdpGetRegister(0, 16).vector(), 3).size(), 3u);
    const auto frames = dev.chip().framesReceived();
    ASSERT_EQ(frames.size(), 1u);
    EXPECT_EQ(frames[0].bytes, vsdpGetRegister(0, 16).vector());
    // The speed is recorded with the frame, so a test can tell at which setting the host sent it.
    EXPECT_EQ(frames[0].hostBaud, 115200);
    EXPECT_GT(frames[0].time, 0.0);
}

}  // namespace
