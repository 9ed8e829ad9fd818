// The simulated radio devices in-process, on a clock of the test's own: a broadcast reaching the
// transmitters on the receiver's channel, sleep and wake, a receiver that changes its speed after
// answering, and a hub recording its selections.
#include <gtest/gtest.h>

#include <vector>

#include "devlib/devcore/frames.h"
#include "devlib/devcore/guardcodes.h"
#include "sim/stations/personalities.h"
#include "sim/stations/radiodevice.h"
#include "sim/stations/stationbus.h"

namespace {

using Bytes = std::vector<uint8_t>;

// The host's frame with its check byte.
Bytes framed(Bytes body) {
    body.push_back(devcoreFrameChecksum(body.data(), static_cast<int>(body.size())));
    return body;
}

// Everything the devices send in the time after the host's bytes.
Bytes exchange(sim::StationBus& bus, double& t, const Bytes& bytes, int baud = 115200, double after = 0.01) {
    bus.hostBytes(bytes.data(), bytes.size(), t, baud);
    const double end = t + after;
    Bytes got, out;
    for (int guard = 0; guard < 100000; ++guard) {
        const double next = bus.nextEventTime(t);
        if (next > end) break;
        t = std::max(t, next);
        out.clear();
        bus.advance(t, out);
        got.insert(got.end(), out.begin(), out.end());
    }
    t = end;
    return got;
}

// A linked ping to the broadcast address: length 4, echo 0xF0.
const Bytes kBroadcastPing = framed({DEVCORE_LINKED_START, 4, 0xF0});

TEST(RadioDevices, ABroadcastReachesTheTransmittersOnTheReceiversChannel) {
    sim::StationBus bus;
    bus.addDevice(sim::receiverDevice(0, 128, 3));
    bus.addDevice(sim::transmitterDevice(2, 0x0102));
    bus.addDevice(sim::transmitterDevice(4, 0x0304));
    bus.addDevice(sim::transmitterDevice(6, 0x0506, 5));  // another channel
    double t = 10;
    const Bytes got = exchange(bus, t, kBroadcastPing);
    // Two long headers back to back, each at its own address with its link ID.
    EXPECT_EQ(got, Bytes({0, 3, 0x01, 0x02, 0x20, 0, 3, 0x03, 0x04, 0x40}));
}

TEST(RadioDevices, ASleepingTransmitterHearsOnlyItsWakeCommand) {
    sim::StationBus bus;
    bus.addDevice(sim::receiverDevice(0, 128, 3));
    bus.addDevice(sim::transmitterDevice(2, 0x0102));
    const DevcoreGuardCodes codes = devcoreGuardCodes();
    double t = 10;
    const Bytes sleep = framed({DEVCORE_LINKED_START, 10, 0x27, codes.sleepCode[0], codes.sleepCode[1],
                                codes.sleepCode[2], codes.sleepCode[3], 0x01, 0x02});
    EXPECT_FALSE(exchange(bus, t, sleep).empty());
    EXPECT_TRUE(bus.asleep(1));
    EXPECT_TRUE(exchange(bus, t, kBroadcastPing).empty());
    EXPECT_FALSE(exchange(bus, t, framed({DEVCORE_LINKED_START, 6, 0x2F, 0x01, 0x02})).empty());
    EXPECT_FALSE(bus.asleep(1));
}

TEST(RadioDevices, AReceiverAnswersThenTakesTheSpeedItsDividerNames) {
    sim::StationBus bus;
    bus.addDevice(sim::receiverDevice(0, 144, 3));
    double t = 10;
    // Register 11 = 4: 921600 / 4 = 230400.
    EXPECT_EQ(exchange(bus, t, framed({DEVCORE_DIRECT_START, 0x02, 11, 4})), Bytes({0x02}));
    EXPECT_TRUE(exchange(bus, t, framed({DEVCORE_DIRECT_START, 0x00})).empty());
    EXPECT_EQ(exchange(bus, t, framed({DEVCORE_DIRECT_START, 0x00}), 230400), Bytes({0x00}));
}

TEST(RadioDevices, HubsRecordTheirSelections) {
    sim::StationBus bus;
    bus.addDevice(sim::hubDevice(1));
    double t = 10;
    EXPECT_EQ(exchange(bus, t, framed({DEVCORE_DIRECT_START, 0x1F, 0, 0, 0x10})), Bytes({0x1F}));
    EXPECT_EQ(bus.selections(0), std::vector<Bytes>({{0, 0, 0x10}}));
    const Bytes query = exchange(bus, t, framed({DEVCORE_DIRECT_START, 0x1E}));
    ASSERT_EQ(query.size(), 5u);
    EXPECT_EQ(Bytes(query.begin() + 1, query.begin() + 4), Bytes({0, 0, 0x10}));
}

}  // namespace
