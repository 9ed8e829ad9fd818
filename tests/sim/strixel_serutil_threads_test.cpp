// Round trips between the serial layer and the simulated chip on its pseudo-terminal.

#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>
#include <functional>
#include <thread>

#include "chiptools/viewer/FBitCollector.h"
#include "devlib/serutil.h"
#include "devlib/vsdp/packets.h"
#include "devlib/vsdp/vsdp.h"
#include "devlib/vsdp/vsdpframes.h"
#include "devlib/vsdp/vsdpregisters.h"
#include "sim/strixel/ptystrixel.h"
#include "tests/support/tempdir.h"

namespace {

using Bytes = std::vector<uint8_t>;
using Clock = std::chrono::steady_clock;
// Ports are counted from 0 in the serial calls but from 1 in the port directory, hence the kPort +
// 1 in start().
constexpr int kPort = 0;         // COM1
constexpr int kNoReplyMs = 150;  // a reply that comes at all comes well within this

// Returns as soon as the condition holds. The chip works alongside the test, so its state is
// polled and not expected at once; the extra look at the end covers the last sleep.
bool waitFor(const std::function<bool()>& condition, int ms = 5000) {
    const auto end = Clock::now() + std::chrono::milliseconds(ms);
    while (Clock::now() < end) {
        if (condition()) return true;
        std::this_thread::sleep_for(std::chrono::milliseconds(2));
    }
    return condition();
}

// Reads until n bytes have come or the time runs out.
Bytes readBytes(size_t n, int ms) {
    // May return fewer than n bytes, after the time runs out or a read fails, so callers check the
    // size or compare the whole content.
    Bytes got;
    const auto end = Clock::now() + std::chrono::milliseconds(ms);
    while (got.size() < n && Clock::now() < end) {
        uint8_t buf[4096];
        int count = 0;
        // Asks for no more than is still wanted, so bytes beyond n are left for the next read. The
        // split reply and the stream tests depend on that.
        if (!serutilRead(kPort, buf, static_cast<int>(std::min(sizeof buf, n - got.size())), &count)) break;
        if (count > 0) {
            got.insert(got.end(), buf, buf + count);
        } else {
            std::this_thread::sleep_for(std::chrono::microseconds(500));
        }
    }
    return got;
}

// Reads until nothing has come for quietMs (bounded by 10 s), for draining a stopped stream.
void drainUntilQuiet(int quietMs = 60) {
    const auto end = Clock::now() + std::chrono::seconds(10);
    // Starting from now makes a line that is already silent wait the full quiet time too, in case
    // bytes are still on their way.
    auto lastByte = Clock::now();
    while (Clock::now() < end && Clock::now() - lastByte < std::chrono::milliseconds(quietMs)) {
        uint8_t buf[4096];
        int count = 0;
        if (!serutilRead(kPort, buf, sizeof buf, &count)) break;
        if (count > 0) {
            lastByte = Clock::now();
        } else {
            std::this_thread::sleep_for(std::chrono::milliseconds(1));
        }
    }
}

// Sends one frame and reads up to n bytes. It clears no old input, so whatever an earlier step
// left unread would be taken for the reply. A failed send gives an empty result, just as silence
// does.
Bytes ask(const VsdpFrame& f, size_t n, int ms = 2000) {
    if (!serutilSendBuffer(kPort, f.data(), f.size(), 0)) return {};
    return readBytes(n, ms);
}

// Puts a simulated chip behind a COM port for each test. Nothing exists until start() is called,
// so chip() and the first serutilOpen have to come after it.
class StrixelSerutil : public ::testing::Test {
  protected:
    void start(const sim::StrixelConfig& cfg = {}) {
        dev_ = std::make_unique<sim::PtyStrixel>(cfg);
        ports_.addPort(kPort + 1, dev_->path());
    }
    // Runs before the members are destroyed, so the serial layer lets go of its ports while the
    // terminal still exists.
    void TearDown() override { serutilResetForTests(); }
    sim::StrixelChip& chip() { return dev_->chip(); }

    tbtest::ComDir ports_;
    std::unique_ptr<sim::PtyStrixel> dev_;
};

TEST_F(StrixelSerutil, PingAtTheRightAddressAndSpeedOnly) {
    sim::StrixelConfig cfg;
    cfg.address = 5;
    cfg.baudDivisor = 4;
    start(cfg);
    ASSERT_EQ(serutilOpen(kPort, 230400, 0), 1) << serutilLastError();
    EXPECT_EQ(ask(vsdpPing(5), 1), Bytes{0x50});
    EXPECT_TRUE(ask(vsdpPing(0), 1, kNoReplyMs).empty()) << "other address";
    // Changes the speed of the open port, with no close and reopen in between; the chip has to
    // notice it on the live terminal.
    ASSERT_EQ(serutilSetSpeed(kPort, 115200), 1);
    EXPECT_TRUE(ask(vsdpPing(5), 1, kNoReplyMs).empty()) << "other speed";
    ASSERT_EQ(serutilSetSpeed(kPort, 230400), 1);
    EXPECT_EQ(ask(vsdpPing(5), 1), Bytes{0x50});
}

TEST_F(StrixelSerutil, AnyLineSpeedTheHostSetsIsSeen) {
    start();
    // The chip is made to listen at a rate outside its own divisors, so an answer means that the
    // exact rate was passed through and not rounded to a standard one.
    chip().updateFaults([](sim::StrixelFaults& f) { f.answerBaud = 250000; });  // not a standard rate
    ASSERT_EQ(serutilOpen(kPort, 250000, 0), 1) << serutilLastError();
    EXPECT_EQ(ask(vsdpPing(0), 1), Bytes{0x00});
    EXPECT_EQ(chip().framesReceived().back().hostBaud, 250000);
}

// Over the terminal the bytes keep their line time both ways: the request reaches the chip no
// sooner than its four characters take at 38400 baud, the reply no sooner than three more.
TEST_F(StrixelSerutil, RequestAndReplyTakeTheirLineTime) {
    sim::StrixelConfig cfg;
    cfg.baudDivisor = 24;
    start(cfg);
    ASSERT_EQ(serutilOpen(kPort, 38400, 0), 1);
    // Begins the measurement on a quiet line, so that no earlier byte can be taken for the reply.
    drainUntilQuiet();
    const double charTime = 10.0 / 38400;
    const double sent = sim::PtyHost::now();
    const Bytes reply = ask(vsdpGetRegister(0, VSDP_REG_DEVICE_TYPE), 3);
    const double replied = sim::PtyHost::now();
    EXPECT_EQ(reply, vsdpRegisterReply(0, 22).vector());
    ASSERT_FALSE(chip().framesReceived().empty());
    // Four characters are 1.04 ms. Just a lower bound is tested, because the system's scheduling
    // may add any delay on top.
    EXPECT_GE(chip().framesReceived().back().time - sent, 4 * charTime);
    // Seven characters, four out and three back, are 1.82 ms.
    EXPECT_GE(replied - sent, 7 * charTime);
}

TEST_F(StrixelSerutil, RegisterWriteThenRead) {
    start();
    ASSERT_EQ(serutilOpen(kPort, 115200, 0), 1);
    EXPECT_EQ(ask(vsdpGetRegister(0, VSDP_REG_DEVICE_TYPE), 3), vsdpRegisterReply(0, 22).vector());
    EXPECT_EQ(ask(vsdpSetRegister(0, VSDP_REG_RATE_DIVISOR, 3), 1), Bytes{0x02});
    EXPECT_EQ(ask(vsdpGetRegister(0, VSDP_REG_RATE_DIVISOR), 3), vsdpRegisterReply(0, 3).vector());
}

TEST_F(StrixelSerutil, RestoreDefaultsMovesTheChipAfterItsEcho) {
    sim::StrixelConfig cfg;
    cfg.address = 6;
    cfg.baudDivisor = 2;
    start(cfg);
    ASSERT_EQ(serutilOpen(kPort, 460800, 0), 1);
    // The echo 0x62 still carries address 6.
    EXPECT_EQ(ask(vsdpSetRegister(6, VSDP_REG_SAVE_RESTORE, VSDP_RESTORE_DEFAULTS), 1), Bytes{0x62})
        << "the echo comes at the old address and speed";
    // Silence here shows that something has moved, though not whether it was the address or the
    // speed.
    EXPECT_TRUE(ask(vsdpPing(6), 1, kNoReplyMs).empty());
    ASSERT_EQ(serutilSetSpeed(kPort, 115200), 1);
    // Now the speed is right and address 6 is still silent, so the address has moved as well.
    EXPECT_TRUE(ask(vsdpPing(6), 1, kNoReplyMs).empty());
    EXPECT_EQ(ask(vsdpPing(0), 1), Bytes{0x00});
}

TEST_F(StrixelSerutil, HostClosingAndReopeningIsCountedAndHarmless) {
    start();
    for (int round = 1; round <= 3; ++round) {
        ASSERT_EQ(serutilOpen(kPort, 115200, 0), 1) << round;
        EXPECT_EQ(ask(vsdpPing(0), 1), Bytes{0x00}) << round;
        ASSERT_EQ(serutilClose(kPort), 1);
        // Waits for the chip to see the close before the port is opened again, so that each round
        // counts as one open and one close.
        ASSERT_TRUE(waitFor([&] { return chip().closeCount() == round; })) << round;
    }
    EXPECT_EQ(chip().openCount(), 3);
}

TEST_F(StrixelSerutil, HangUpEndsTheLine) {
    start();
    ASSERT_EQ(serutilOpen(kPort, 115200, 0), 1);
    EXPECT_EQ(ask(vsdpPing(0), 1), Bytes{0x00});
    dev_->pty().hangUp();
    // The result is empty whether the send fails or no reply comes; either is fine for a line that
    // has ended.
    EXPECT_TRUE(ask(vsdpPing(0), 1, kNoReplyMs).empty());
    // Closing must still succeed after the other end has gone, or a host could not release the
    // port.
    ASSERT_EQ(serutilClose(kPort), 1);
    EXPECT_EQ(serutilOpen(kPort, 115200, 0), 0) << "the terminal is gone";
}

TEST_F(StrixelSerutil, FaultsReachTheHost) {
    start();
    ASSERT_EQ(serutilOpen(kPort, 115200, 0), 1);
    const Bytes good = vsdpRegisterReply(0, 22).vector();

    // Counted from the next reply on, so 1 means the very next one. The faults up to the stray
    // byte are used up by one reply each, so the steps do not disturb one another.
    chip().updateFaults([](sim::StrixelFaults& f) { f.dropReply = 1; });
    EXPECT_TRUE(ask(vsdpGetRegister(0, 0), 3, kNoReplyMs).empty()) << "dropped";
    chip().updateFaults([](sim::StrixelFaults& f) { f.corruptReplies = 1; });
    const Bytes corrupt = ask(vsdpGetRegister(0, 0), 3);
    EXPECT_FALSE(vsdpCheckReply(0x01, corrupt.data(), static_cast<int>(corrupt.size())));
    chip().updateFaults([](sim::StrixelFaults& f) { f.wrongEchoReplies = 1; });
    // The wrong echo has its high half changed: 0x11 in place of 0x01.
    EXPECT_EQ(ask(vsdpGetRegister(0, 0), 3)[0], 0x11);
    chip().updateFaults([](sim::StrixelFaults& f) { f.strayBytes = {0x55}; });
    // Four bytes are asked for, as the stray one comes ahead of the three of the reply. Asking for
    // three would leave 0xE9 behind for the next step.
    EXPECT_EQ(ask(vsdpGetRegister(0, 0), 4), (Bytes{0x55, 0x01, 22, 0xE9}));
    EXPECT_EQ(ask(vsdpGetRegister(0, 0), 3), good) << "faults used up";

    chip().updateFaults([](sim::StrixelFaults& f) { f.replyDelayMs = 300; });
    EXPECT_TRUE(ask(vsdpGetRegister(0, 0), 3, 100).empty()) << "not yet";
    // The late reply has to be collected here, or the next step would read it as its own.
    EXPECT_EQ(readBytes(3, 3000), good);

    // The delay lasts until it is cleared, so it is set back to 0 before the split is tested.
    chip().updateFaults([](sim::StrixelFaults& f) {
        f.replyDelayMs = 0;
        f.splitReplyAt = 2;
        f.splitGapMs = 300;
    });
    ASSERT_EQ(serutilSendBuffer(kPort, vsdpGetRegister(0, 0).data(), 4, 0), 1);
    // Two pieces with a gap: the first two bytes (one read or two, as the reader's wake-ups
    // fall), then nothing for well inside the 300 ms gap, then the last byte.
    Bytes pieces = readBytes(2, 3000);
    EXPECT_EQ(pieces.size(), 2u);
    EXPECT_TRUE(readBytes(1, 100).empty()) << "the gap";
    const Bytes rest = readBytes(1, 3000);
    pieces.insert(pieces.end(), rest.begin(), rest.end());
    EXPECT_EQ(pieces, good);

    // The split is turned off as well, so that silence is the one fault left.
    chip().updateFaults([](sim::StrixelFaults& f) {
        f.splitReplyAt = 0;
        f.silent = true;
    });
    EXPECT_TRUE(ask(vsdpPing(0), 1, kNoReplyMs).empty()) << "silent";
}

// A stream of one type at every rate: decoded with the viewer's check, every packet arrives
// whole, in order, with no bad checksum and no sequence error.
class StrixelStream : public StrixelSerutil, public ::testing::WithParamInterface<int> {};

TEST_P(StrixelStream, EveryRateDecodesWithoutErrors) {
    const int type = GetParam();
    sim::StrixelConfig cfg;
    // Divisor 1 is 921600 baud, the fastest line, which leaves room to speed the streams up.
    cfg.baudDivisor = 1;
    start(cfg);
    sim::StreamScenario sine;
    sine.kind = sim::StreamScenario::Kind::Sine;
    chip().setScenario(sine);
    ASSERT_EQ(serutilOpen(kPort, 921600, 0), 1);
    const int length = PacketLength(type);
    ASSERT_EQ(ask(vsdpSetRegister(0, VSDP_REG_PACKET_TYPE, static_cast<uint8_t>(type)), 1), Bytes{0x02});
    // One chip and one open port serve all the rates, so each round must leave the stream stopped
    // and the line empty for the next.
    for (int divisor : {1, 2, 3, 4, 5, 10, 100, 250, 252, 253, 254, 255}) {
        SCOPED_TRACE(divisor);
        ASSERT_EQ(ask(vsdpSetRegister(0, VSDP_REG_RATE_DIVISOR, static_cast<uint8_t>(divisor)), 1),
                  Bytes{0x02});
        const double hz = vsdpDataRateFromDivisor(divisor);
        // Every rate runs at 4 kHz here, or at what the line carries of the longer types.
        const double lineRate = 0.8 * 921600.0 / 10.0 / length;
        // A 19-byte packet at 80 percent of the line gives about 3880 a second, just under the
        // 4000 limit. At divisor 1, which is 1 kHz, the chip's clock thus runs about 3.9 times as
        // fast. Slow rates are sped up far more, so that 300 packets take a fraction of a second.
        chip().setTimeScale(std::min(4000.0, lineRate) / hz);
        constexpr int kPackets = 300;
        ASSERT_EQ(serutilSendBuffer(kPort, vsdpStartStreaming(0).data(), 3, 0), 1);
        const Bytes bytes = readBytes(static_cast<size_t>(kPackets * length), 10000);
        // The ping stops the stream. Its echo is not checked, because it comes after packets that
        // are still on the line.
        ASSERT_EQ(serutilSendBuffer(kPort, vsdpPing(0).data(), 3, 0), 1);
        ASSERT_EQ(bytes.size(), static_cast<size_t>(kPackets * length));
        int accepted = 0, skipped = 0, sequence = 0;
        int previous = -1;
        // New for each rate, so that the decoder carries nothing over from the stream before.
        SxDecodeState state;
        SxChannels channels;
        for (size_t o = 0; o + length <= bytes.size();) {
            if (!CheckPacket(bytes.data() + o, 0x05, type, length)) {
                // After a failed check the search moves on by one byte, so a single lost byte
                // would cost one packet and not all that follow.
                ++skipped;
                ++o;
                continue;
            }
            uint8_t id = 0;
            int fbit = 0;
            GetPacketIdAndFBit(bytes.data() + o, type, &id, &fbit);
            // The mask lets the id wrap from 255 to 0, which happens once in 300 packets.
            if (previous >= 0 && id != ((previous + 1) & 0xFF)) ++sequence;
            if (previous < 0) {
                EXPECT_EQ(id, 0) << "a stream starts at id 0";
            }
            previous = id;
            DecodePacket(bytes.data() + o, type, state, channels);
            ++accepted;
            o += static_cast<size_t>(length);
        }
        EXPECT_EQ(accepted, kPackets);
        EXPECT_EQ(skipped, 0);
        EXPECT_EQ(sequence, 0);
        // Draining comes after the chip has stopped; a leftover byte would be read as the echo of
        // the next register write.
        ASSERT_TRUE(waitFor([&] { return !chip().streaming(); }));
        drainUntilQuiet();
    }
}

// Thirteen packet types with twelve rates each make 156 streams.
INSTANTIATE_TEST_SUITE_P(EveryType, StrixelStream,
                         ::testing::Values(1, 2, 3, 4, 5, 6, 7, 8, 9, 200, 202, 203, 204));

TEST_F(StrixelSerutil, FBitsCarryRegistersZeroToThirtyOne) {
    start();
    // 500 packets of 19 bytes are 95000 bits a second, which stays below 115200, so no packet has
    // to be skipped.
    chip().setTimeScale(5);  // 500 packets a second: what a 115200-baud line carries of type 3
    ASSERT_EQ(serutilOpen(kPort, 115200, 0), 1);
    ASSERT_EQ(serutilSendBuffer(kPort, vsdpStartStreaming(0).data(), 3, 0), 1);
    // Each packet carries one bit, so 256 packets hold the 32 registers of eight bits once over.
    const Bytes bytes = readBytes(256 * 19, 20000);
    ask(vsdpPing(0), 1, kNoReplyMs);
    ASSERT_EQ(bytes.size(), 256u * 19);
    SxFBitState state;
    std::array<uint8_t, 256> view{};
    int copies = 0;
    // The loop index stands for the packet id, which works because a stream starts at id 0 and
    // none is skipped here.
    for (int n = 0; n < 256; ++n) copies += CollectFBit(bytes.data() + 19 * n, 3, n, state, view.data());
    // One full round of 256 bits gives exactly one finished copy into view.
    EXPECT_EQ(copies, 1);
    // Read after the stream has been stopped, so the state flags may differ from what was
    // streamed.
    const auto regs = chip().registers();
    for (int r = 0; r < 32; ++r) {
        if (r == VSDP_REG_STATE_FLAGS) continue;  // its streaming bit changed with the stream
        EXPECT_EQ(view[r], regs[r]) << r;
    }
    // 500 counts for 25.0 degrees is 20 counts to the degree.
    EXPECT_EQ(state.temperatureCount, 500) << "25.0 degrees C";
}

TEST_F(StrixelSerutil, DtrPowersTheChipWhenItIsTheLinePeer) {
    start();
    dev_->useAsLinePeer(true);
    // Starts without power, so that it can only be the DTR raised by the open that switches the
    // chip on.
    chip().powerOff();
    ASSERT_EQ(serutilOpen(kPort, 115200, 0), 1);  // raises DTR
    int dsr = 0;
    ASSERT_EQ(serutilGetDsr(kPort, &dsr), 1);
    EXPECT_EQ(dsr, 1);
    // 50 ms is less than the boot window, so the chip has power, as DSR shows, but does not answer
    // yet.
    EXPECT_TRUE(ask(vsdpPing(0), 1, 50).empty()) << "still booting";
    ASSERT_TRUE(waitFor([&] { return chip().mode() == sim::ChipMode::Application; }));
    EXPECT_EQ(ask(vsdpPing(0), 1), Bytes{0x00});
    ASSERT_EQ(serutilSetDtr(kPort, 0), 1);
    // Checked without waiting: the power is off by the time the call that lowers DTR returns.
    EXPECT_EQ(chip().mode(), sim::ChipMode::Off);
    ASSERT_EQ(serutilGetDsr(kPort, &dsr), 1);
    EXPECT_EQ(dsr, 0);
}

}  // namespace
