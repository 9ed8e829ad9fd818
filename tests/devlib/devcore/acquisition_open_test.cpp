// What detection leaves of the acquisition state: each open starts with the hub boost off and the
// display's port row forgotten, and writes every hub's default configuration through the hub
// configuration itself.
#include "tests/devlib/devcore/detectrig.h"

namespace dctest {
namespace {

class AcquisitionOpen : public DetectRig {};

TEST_F(AcquisitionOpen, AnOpenForgetsTheBoostAndThePortRowAndConfiguresEachHub) {
    Station& s = attach(0, {sim::hubDevice(0)});
    DevcoreAcquisitionState& acq = g_devcore.acquisition;
    acq.hubBoost = 1;
    acq.lcdStartColumn = 7;
    acq.lcdFirstPort = 3;
    ASSERT_EQ(open(), 1) << lastError();
    EXPECT_EQ(acq.hubBoost, 0);
    EXPECT_EQ(acq.lcdStartColumn, 0);
    EXPECT_EQ(acq.lcdFirstPort, 0);
    const auto regs = s.bus.registers(0);
    EXPECT_EQ(regs[11], 0x04);
    EXPECT_EQ(regs[12], 0xC2);
    EXPECT_EQ(regs[13], 210) << "the beacon timer";
    EXPECT_EQ(regs[14], 3);
    HubConfig back{};
    ASSERT_EQ(devcoreHubGetConfig(handle(CLASS_HUBS, 0), back), 1) << lastError();
    EXPECT_EQ(back.powerBoost, 0);
}

TEST_F(AcquisitionOpen, AHubThatRefusesItsConfigurationFailsItsPort) {
    Station& s = attach(0, {sim::hubDevice(0), sim::imuDevice(1, sim::imuStationDescriptor(1))});
    s.bus.updateFaults(0, [](sim::StationFaults& f) { f.silentRegister = 14; });
    open();
    EXPECT_EQ(portStatus[0], PORT_SETUP_FAILED);
    EXPECT_EQ(s.bus.registers(0)[13], 0) << "the writes stop at the first failure";
}

}  // namespace
}  // namespace dctest
