// A Corrin tracker found by detection, on the test clock: its IMU part started by command 11 and
// read by 13, its URM part started by 15 and read by 14, each one-byte command taken as the
// tracker's own and not as a 16-bit register command.
#include <vector>

#include "tests/devlib/devcore/detectrig.h"

namespace dctest {
namespace {

class AcquisitionCorrin : public DetectRig {
  protected:
    void SetUp() override {
        DetectRig::SetUp();
        sim::StationDeviceConfig c = sim::corrinDevice(0, sim::corrinStationDescriptor(0));
        c.acquisition = true;
        c.scenario.items = {529, 530, 531, 532, 533, 534, 535, 536, 537};
        c.scenario.urmItems = {550, 551};
        s_ = &attach(0, {c});
        ASSERT_EQ(open(0), 1) << lastError();
        ASSERT_EQ(list(CLASS_IMUS).handleCount, 1);
        ASSERT_GE(list(CLASS_URMS).handleCount, 1);
        s_->bus.clearFrames();
    }
    // The one-byte commands (3-byte frames) with the code the tracker heard.
    int commands(int code) {
        int n = 0;
        for (const auto& f : frames(*s_))
            if (f.bytes.size() == 3 && (f.bytes[1] & 0x0F) == code) ++n;
        return n;
    }
    Station* s_ = nullptr;
};

TEST_F(AcquisitionCorrin, ItsImuAndUrmPartsStartAndReadByTheirOwnCommands) {
    ASSERT_EQ(devcoreImuStart(nullptr), 1) << lastError();
    ImuData imu{};
    ImuData* imuPlaces[1] = {&imu};
    int result = DEV_PENDING;
    for (int i = 0; i < 100 && result == DEV_PENDING; ++i) {
        wait(0.001);
        result = devcoreImuRead(nullptr, imuPlaces);
    }
    ASSERT_EQ(result, 1) << lastError();
    EXPECT_EQ(s_->bus.registers(0)[6], 4) << "the descriptor's sample count";
    EXPECT_EQ(imu.words[0], 100 * 16) << "four readings of 100, scaled to sixteen";
    EXPECT_EQ(commands(11), 1);
    EXPECT_EQ(commands(13), 1);
    EXPECT_EQ(commands(5) + commands(6), 0);

    ClassList& urms = list(CLASS_URMS);
    std::vector<UrmData> urm(static_cast<size_t>(urms.handleCount));
    std::vector<UrmData*> urmPlaces;
    for (UrmData& u : urm) urmPlaces.push_back(&u);
    s_->bus.clearFrames();
    ASSERT_EQ(devcoreUrmStart(nullptr, 0), 1) << lastError();
    result = DEV_PENDING;
    for (int i = 0; i < 100 && result == DEV_PENDING; ++i) {
        wait(0.001);
        result = devcoreUrmRead(nullptr, urmPlaces.data());
    }
    ASSERT_EQ(result, 1) << lastError();
    EXPECT_EQ(urm[0].valid, 1);
    EXPECT_GT(urm[0].timeOfFlight, 0);
    EXPECT_EQ(commands(14), 1);
    int starts = 0;
    for (const auto& f : frames(*s_))
        if ((f.bytes[1] & 0x0F) == 15) ++starts;
    EXPECT_EQ(starts, 1);
}

}  // namespace
}  // namespace dctest
