// The receive thread against a pseudo-terminal: whole packets reach the shared buffer however
// the bytes arrive, noise is counted once per stretch, and a hung-up line ends the thread.
#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <string>
#include <thread>
#include <vector>

#include "chiptools/viewer/SharedPacketBuffer.h"
#include "chiptools/viewer/StreamReceiver.h"
#include "devlib/serutil.h"
#include "devlib/vsdp/packets.h"
#include "tests/support/ptypair.h"
#include "tests/support/tempdir.h"

namespace {

using namespace sxview;
using namespace std::chrono_literals;

// serutil counts ports from 0, while the test port directory is given the COM number, one higher.
constexpr int kPort = 4;  // COM5
constexpr int kType = 3;
constexpr int kLength = 19;

std::string packet(uint8_t id, uint8_t address = 0) {
    SxPacketFields f;
    f.id = id;
    // Makes the payload depend on the id, so packets differ in more than their id and mixed-up
    // bytes are noticed.
    f.ch[0] = id * 3;
    uint8_t bytes[64];
    const int n = EncodePacket(kType, address, f, bytes);
    return std::string(reinterpret_cast<char*>(bytes), static_cast<size_t>(n));
}

template <class F>
bool waitFor(F done, std::chrono::milliseconds limit = 10s) {
    // The steady clock keeps the limit unaffected by changes to the system time. The condition is
    // tested before the first sleep, so one that already holds returns at once.
    const auto end = std::chrono::steady_clock::now() + limit;
    while (!done()) {
        if (std::chrono::steady_clock::now() > end) return false;
        std::this_thread::sleep_for(2ms);
    }
    return true;
}

// The receiver refers to the buffer, so the buffer is declared first and destroyed after it.
struct ReceiverFixture : ::testing::Test {
    tbtest::ComDir comDir;
    tbtest::PtyPair line;
    // Atomic because a test clears it while the receiver is still asking for it through the
    // callback.
    std::atomic<bool> portOpen{true};
    std::unique_ptr<uint8_t[]> work = std::make_unique<uint8_t[]>(SharedPacketBuffer::kCapacity);
    SharedPacketBuffer buffer;
    StreamReceiver receiver{buffer};
    std::string received;  // everything drained so far

    void SetUp() override {
        comDir.addPort(kPort + 1, line.slavePath());
        ASSERT_EQ(serutilOpen(kPort, 115200, 0), 1) << serutilLastError();
    }
    void TearDown() override {
        // The thread has to be joined before the port is closed, or it could still be reading from
        // it.
        receiver.stopAndJoin();
        serutilClose(kPort);
    }
    void start(std::function<void()> lost = {}) {
        receiver.start(
            {kPort, 0x05, kType, kLength}, [this] { return portOpen.load(); }, std::move(lost));
    }
    void drain() {
        // work has the buffer's full capacity, so even a full buffer fits in one take. Taking
        // empties the buffer, and received keeps the whole history.
        const int n = buffer.takeAll(work.get());
        received.append(reinterpret_cast<char*>(work.get()), static_cast<size_t>(n));
    }
    bool waitForBytes(size_t n) {
        // Returns as soon as at least n bytes have come in, so surplus bytes are caught only by
        // comparing received afterwards.
        return waitFor([&] {
            drain();
            return received.size() >= n;
        });
    }
};

TEST_F(ReceiverFixture, PacketsSplitAcrossReadsArriveWhole) {
    start();
    std::string stream;
    for (int id = 0; id < 6; ++id) stream += packet(static_cast<uint8_t>(id));
    // Cut through packets at odd places, with pauses longer than the thread's 2 ms nap.
    for (size_t at = 0; at < stream.size(); at += 7) {
        ASSERT_TRUE(line.write(stream.substr(at, 7)));
        std::this_thread::sleep_for(3ms);
    }
    ASSERT_TRUE(waitForBytes(stream.size()));
    EXPECT_EQ(received, stream);
    EXPECT_EQ(receiver.badChecksums(), 0);
    EXPECT_TRUE(receiver.dataReceived());
}

TEST_F(ReceiverFixture, NoiseBeforeTheFirstPacketIsNotCountedNoiseAfterItIsCountedOnce) {
    start();
    ASSERT_TRUE(line.write("\x11\x22\x33"));  // before the first packet: quiet
    std::this_thread::sleep_for(20ms);
    ASSERT_TRUE(line.write(packet(1)));
    ASSERT_TRUE(waitForBytes(kLength));
    // Stray bytes, then a corrupt packet, each in its own burst.
    ASSERT_TRUE(line.write(std::string("\x7f\x7e", 2) + packet(2)));
    ASSERT_TRUE(waitForBytes(2 * kLength));
    std::string bad = packet(3);
    // Flipping one bit of the last byte breaks the checksum, so the whole packet is rejected.
    bad.back() = static_cast<char>(bad.back() ^ 0x40);
    ASSERT_TRUE(line.write(bad));
    std::this_thread::sleep_for(30ms);
    ASSERT_TRUE(line.write(packet(4) + packet(5, 2)));  // a packet of another address is noise too
    ASSERT_TRUE(waitForBytes(3 * kLength));
    // Packet 4 satisfies the wait above, but the foreign packet behind it may not have been judged
    // yet.
    std::this_thread::sleep_for(50ms);
    drain();
    EXPECT_EQ(received, packet(1) + packet(2) + packet(4));
    // One for the stray bytes, one for the corrupt packet and one for the packet of address 2; the
    // noise at the start adds nothing.
    EXPECT_EQ(receiver.badChecksums(), 3);
}

TEST_F(ReceiverFixture, StopEndsTheThreadWithoutReportingNotConnected) {
    start();
    ASSERT_TRUE(receiver.running());
    receiver.stopAndJoin();
    EXPECT_FALSE(receiver.notConnected());
    EXPECT_FALSE(receiver.thread().joinable());
}

TEST_F(ReceiverFixture, PortClosedOrLineHungUpEndsTheThreadAsNotConnected) {
    std::atomic<int> lost{0};
    start([&] { ++lost; });
    portOpen = false;
    ASSERT_TRUE(waitFor([&] { return !receiver.running(); }));
    EXPECT_TRUE(receiver.notConnected());
    EXPECT_EQ(lost, 0) << "a port closed by the program is not a lost line";
    // A thread that has ended by itself must still be joined before the receiver is started again.
    receiver.stopAndJoin();

    portOpen = true;
    start([&] { ++lost; });
    ASSERT_TRUE(line.write(packet(1)));
    // The arrival of a packet proves that the thread is reading before the line is cut.
    ASSERT_TRUE(waitForBytes(kLength));
    line.hangUp();
    ASSERT_TRUE(waitFor([&] { return !receiver.running(); }));
    EXPECT_TRUE(receiver.notConnected());
    // This relies on the callback having run by the time running() turns false.
    EXPECT_EQ(lost, 1);
}

TEST(SharedPacketBuffer, APacketThatDoesNotFitIsDroppedAndCounted) {
    SharedPacketBuffer small(40);
    const std::string p = packet(1);
    EXPECT_TRUE(small.append(reinterpret_cast<const uint8_t*>(p.data()), kLength));
    EXPECT_TRUE(small.append(reinterpret_cast<const uint8_t*>(p.data()), kLength));
    // Two packets take 38 of the 40 bytes. The third is refused whole, and nothing of it goes into
    // the 2 bytes left, so the take below returns 38.
    EXPECT_FALSE(small.append(reinterpret_cast<const uint8_t*>(p.data()), kLength));
    EXPECT_EQ(small.dropped(), 1);
    uint8_t out[40];
    EXPECT_EQ(small.takeAll(out), 38);
    EXPECT_TRUE(small.append(reinterpret_cast<const uint8_t*>(p.data()), kLength)) << "room again";
}

}  // namespace
