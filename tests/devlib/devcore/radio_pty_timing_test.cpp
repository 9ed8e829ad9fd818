// A radio station over a pseudo-terminal, the real serial path: detection with the shipped open
// flags wakes the channel (a second of wake frames, kept to the line rate), finds the
// transmitters from one broadcast and the tracker behind one of them, and leaves the receiver
// at 230400 baud; sleep and wake then reach the transmitter over the air. Reply time-outs of
// 20 ms hang on the machine keeping them, hence the timing label.
#include <gtest/gtest.h>

#include "sim/stations/ptystation.h"
#include "sim/stations/radiodevice.h"
#include "tests/devlib/devcore/devcorerig.h"
#include "tests/support/envguard.h"

namespace {

constexpr unsigned kLoadedMachine = 2u << 16;

class RadioPty : public dctest::PtyOpenRig {
  protected:
    void SetUp() override {
        PtyOpenRig::SetUp();
        for (const auto& d : {sim::receiverDevice(0), sim::transmitterDevice(2, 601),
                              sim::linkedDevice(3, 601), sim::transmitterDevice(4, 602)})
            station_.bus().addDevice(d);
        ports_.addPort(1, station_.path());
    }

    tbtest::TempDir noIni_;
    tbtest::EnvGuard ini_{"VTPORTS_INI_DIR", noIni_.path()};
    tbtest::ComDir ports_;
    sim::PtyStation station_;
    int portStatus_[32] = {};
    int stationStatus_[160] = {};
};

TEST_F(RadioPty, TransmittersAndTheTrackerBehindAreFoundAndReachable) {
    ASSERT_EQ(devcoreOpen(0, kLoadedMachine, nullptr, portStatus_, stationStatus_), 1) << devcoreLastError();
    EXPECT_EQ(portStatus_[0], PORT_DEVICES_FOUND);
    ClassList& links = devcoreClass(CLASS_LINKS);
    DeviceHandle* a = nullptr;
    DeviceHandle* b = nullptr;
    for (int i = 0; i < links.handleCount; ++i) {
        if (links.handles[i].linkSlot == 2) a = &links.handles[i];
        if (links.handles[i].linkSlot == 4) b = &links.handles[i];
    }
    ASSERT_TRUE(a && b && a->transmitter && b->transmitter);
    EXPECT_EQ(a->transmitter->frame.linkId, 601);
    EXPECT_EQ(b->transmitter->frame.linkId, 602);
    ASSERT_NE(a->transmitter->partner, nullptr);
    EXPECT_EQ(a->transmitter->partner->frame.type, DEVCORE_TYPE_IMU);
    EXPECT_EQ(g_devcore.ports[0].baud, 230400);

    LinkOps ops;
    devcoreGetLinkOps(ops);
    EXPECT_EQ(ops.setLinkSleep(a, 1), 1) << devcoreLastError();
    EXPECT_TRUE(station_.bus().asleep(1));
    EXPECT_EQ(ops.setLinkSleep(a, 0), 1) << devcoreLastError();
    EXPECT_FALSE(station_.bus().asleep(1));
    EXPECT_EQ(ops.testLink(a), 1) << devcoreLastError();
}

}  // namespace
