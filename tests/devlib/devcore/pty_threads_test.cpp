// The device core over pseudo-terminals, the real serial path, against simulated stations: what
// the in-process line shows exactly must hold on a real terminal too. Time-outs carry a timing
// multiplier, so a loaded machine does not turn a late reply into a failure.
#include <gtest/gtest.h>

#include <memory>
#include <vector>

#include "sim/stations/ptystation.h"
#include "tests/devlib/devcore/devcorerig.h"

namespace {

using Bytes = std::vector<uint8_t>;

// Runs register reads, writes, a speed change and power switching through the device core over a
// pseudo-terminal, then compares what the core returned with what the simulated bus recorded. Each
// test adds devices to the station's bus before it talks to them through a record chosen by port
// and address. The retry switch and the port table live in the global g_devcore, so a switch set
// midway governs the calls after it.
class DevcorePty : public dctest::PtyPortRig {
  protected:
    static sim::StationDeviceConfig device(uint8_t address, int baud = 115200) {
        sim::StationDeviceConfig c;
        c.address = address;
        c.baud = baud;
        return c;
    }
};

TEST_F(DevcorePty, RegistersMakeTheRoundTrip) {
    sim::PtyStation& s = station(0);
    s.bus().addDevice(device(0));
    DeviceRecord* r = record(0, 0);
    const uint8_t data[4] = {0x11, 0x22, 0x33, 0x44};
    ASSERT_EQ(devcoreSetMemoryBlock(r, 40, 4, data), 1) << devcoreLastError();
    uint8_t back[4] = {};
    ASSERT_EQ(devcoreGetMemoryBlock(r, 40, 4, back), 1) << devcoreLastError();
    EXPECT_EQ(Bytes(back, back + 4), Bytes(data, data + 4));
    // The station's own register copy is checked too, since write and read-back could agree with
    // each other and still miss registers 40 to 43.
    const auto regs = s.bus().registers(0);
    EXPECT_EQ(Bytes(regs.begin() + 40, regs.begin() + 44), Bytes(data, data + 4));
}

TEST_F(DevcorePty, ADeviceAtAnotherSpeedIsNotAnswered) {
    sim::PtyStation& s = station(0);
    s.bus().addDevice(device(0, 230400));
    DeviceRecord* r = record(0, 0);
    g_devcore.switches.retry = 0;
    uint8_t value = 0;
    EXPECT_EQ(devcoreGetMemoryBlock(r, 0, 1, &value), DEV_TIMEOUT);
    // No reply together with a logged frame separates a device that ignored the request from a
    // request that never left the host.
    EXPECT_EQ(s.bus().repliesSent(0), 0u);
    ASSERT_FALSE(s.bus().frames().empty()) << "the frame reached the line";
    EXPECT_EQ(s.bus().frames().front().hostBaud, 115200);

    // Only the host side moves to 230400. Retry is still 0, so the first read at the matching
    // speed has to succeed.
    ASSERT_EQ(devcoreSetPortSpeed(&g_devcore.ports[0], 230400), 1);
    EXPECT_EQ(devcoreGetMemoryBlock(r, 0, 1, &value), 1) << devcoreLastError();
    EXPECT_EQ(value, DEVCORE_TYPE_IMU);
}

TEST_F(DevcorePty, AStationWithoutPowerIsSilent) {
    sim::PtyStation& s = station(0);
    s.bus().addDevice(device(0));
    DeviceRecord* r = record(0, 0);
    ASSERT_EQ(devcoreSetPower(&g_devcore.ports[0], 0), 1) << devcoreLastError();
    g_devcore.switches.retry = 0;
    uint8_t value = 0;
    EXPECT_EQ(devcoreGetMemoryBlock(r, 0, 1, &value), DEV_TIMEOUT);
    EXPECT_EQ(s.bus().repliesSent(0), 0u);
    ASSERT_EQ(devcoreSetPower(&g_devcore.ports[0], 1), 1);
    g_devcore.switches.retry = 1;  // the first try may land in the boot
    EXPECT_EQ(devcoreGetMemoryBlock(r, 0, 1, &value), 1) << devcoreLastError();
    std::vector<bool> dtr;
    for (const auto& change : s.bus().lineLog())
        if (change.line == "DTR") dtr.push_back(change.on);
    EXPECT_EQ(dtr, (std::vector<bool>{true, false, true})) << "raised at open, then off and on";
}

TEST_F(DevcorePty, ThreeDevicesShareAPort) {
    sim::PtyStation& s = station(0);
    for (uint8_t a : {0, 1, 2}) s.bus().addDevice(device(a));
    for (int a : {0, 1, 2}) {
        DeviceRecord* r = record(0, a);
        const uint8_t value = static_cast<uint8_t>(0x50 + a);
        ASSERT_EQ(devcoreSetMemoryBlock(r, 30, 1, &value), 1) << devcoreLastError();
    }
    // Checked after all three writes, so a later write that also landed on an earlier device would
    // show. Values 0x50, 0x51 and 0x52 differ per device, and the bus index equals the address
    // here because devices were added in address order.
    for (int a : {0, 1, 2}) EXPECT_EQ(s.bus().registers(a)[30], 0x50 + a);
}

}  // namespace
