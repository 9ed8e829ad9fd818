// The simulated Bluetooth module in front of a station bus, on a clock of the test's own: its
// command mode and fast mode, data passing both ways, and a radio link that goes down.
#include <gtest/gtest.h>
#include <sys/ioctl.h>

#include <vector>

#include "devlib/devcore/frames.h"
#include "sim/stations/bluetoothfront.h"
#include "sim/stations/stationbus.h"

namespace {

using Bytes = std::vector<uint8_t>;

// A bus with an IMU at address 0 behind the module, driven event by event.
struct FrontBench {
    // The config's defaults put the device at address 0, so its ping command byte, and the echo
    // the tests expect, is 0x00.
    FrontBench() { bus.addDevice({}); }

    Bytes send(const Bytes& bytes, double after = 0.01) {
        front.hostBytes(bytes.data(), bytes.size(), t, 115200);
        const double end = t + after;
        Bytes got, out;
        // The guard bounds the loop, so an event time that never passes the end makes an
        // expectation fail instead of hanging the test.
        for (int guard = 0; guard < 100000; ++guard) {
            const double next = front.nextEventTime(t);
            if (next > end) break;
            // An event may already be due, and its time may lie before t; the clock must not step
            // back to it.
            t = std::max(t, next);
            out.clear();
            front.advance(t, out);
            got.insert(got.end(), out.begin(), out.end());
        }
        t = end;
        return got;
    }
    // The check byte brings the sum to zero modulo 256: 0xA5 + 0x00 + 0x5B = 0x100.
    static Bytes ping() {
        Bytes frame = {DEVCORE_DIRECT_START, 0x00};
        frame.push_back(devcoreFrameChecksum(frame.data(), 2));
        return frame;
    }

    // Declared before the front, which is constructed with a reference to it; members are
    // initialized in this order.
    sim::StationBus bus;
    sim::BluetoothFront front{bus};
    double t = 10.0;
};

TEST(BluetoothFront, CommandModeIsAnsweredAndFastModeTakesTheModuleBackToData) {
    FrontBench b;
    EXPECT_EQ(b.send({'F', ',', '1', '\r'}), Bytes{});
    EXPECT_EQ(b.front.fastModes(), 0) << "not before command mode";
    EXPECT_EQ(b.send({'$', '$', '$'}), (Bytes{'C', 'M', 'D'}));
    EXPECT_EQ(b.front.commandModes(), 1);
    EXPECT_EQ(b.send(FrontBench::ping()), Bytes{}) << "in command mode nothing reaches the device";
    EXPECT_EQ(b.send({'F', ',', '1', '\r'}), Bytes{});
    EXPECT_EQ(b.front.fastModes(), 1);
    EXPECT_EQ(b.send(FrontBench::ping()), Bytes{0x00}) << "data passes again";
}

TEST(BluetoothFront, ALinkThatIsDownPassesNothingEitherWay) {
    FrontBench b;
    EXPECT_EQ(b.send(FrontBench::ping()), Bytes{0x00});
    b.front.setLinkUp(false);
    EXPECT_FALSE(b.front.linkUp());
    EXPECT_EQ(b.send(FrontBench::ping()), Bytes{});
    EXPECT_EQ(b.send({'$', '$', '$'}), Bytes{}) << "nor does the module hear the host";
    EXPECT_EQ(b.bus.frames().size(), 1u) << "the device heard only the first ping";

    // A frame every millisecond means several fall due within each 10 ms window below, so an empty
    // result comes from the link and not from the timing.
    sim::StationPush push;
    push.period = 0.001;
    b.bus.startPushing(0, b.t, push);
    // Sending no bytes just runs the clock.
    EXPECT_EQ(b.send({}, 0.01), Bytes{}) << "what the device pushes goes nowhere";
    b.front.setLinkUp(true);
    EXPECT_FALSE(b.send({}, 0.01).empty()) << "and arrives again once the link is back";
}

TEST(BluetoothFront, TheModuleDrivesItsOwnModemLinesAndKeepsTheHostsFromTheDevice) {
    FrontBench b;
    auto lines = b.front.linePeer();
    EXPECT_EQ(lines->deviceLines(), TIOCM_CTS | TIOCM_DSR | TIOCM_CAR);
    // Dropping DTR on the bus itself would cut the devices' power, so the bus staying powered
    // shows that the module absorbed the change.
    lines->hostLineChanged(TIOCM_DTR, false);
    EXPECT_TRUE(b.bus.powered()) << "the host's DTR does not reach the device";
}

}  // namespace
