// A Corrin tracker found by detection, on the test clock: its IMU part started by command 11 and
// read by 13, its URM part started by 15 and read by 14, each one-byte command taken as the
// tracker's own and not as a 16-bit register command.
#include <cstring>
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

// A Corrin tracker pushing asynchronously, its frames taking turns by the scenario's echo nibbles.
class CorrinPush : public DetectRig {
  protected:
    void attachPushing(const std::vector<uint8_t>& kinds) {
        sim::StationDeviceConfig c = sim::corrinDevice(0, sim::corrinStationDescriptor(0));
        c.acquisition = true;
        // Pushed samples carry the time-stamp counter (542) besides the sensor words.
        c.scenario.items = {529, 530, 531, 532, 533, 534, 535, 536, 537, 542};
        c.scenario.ticksPerSample = 1000;  // 0.01 s at 10 us a tick
        c.scenario.urmItems = {550, 551};
        c.scenario.flightCounts[0] = 2500;
        c.scenario.flightCounts[1] = 1200;
        c.scenario.corrinPushKinds = kinds;
        s_ = &attach(0, {c});
        ASSERT_EQ(open(0), 1) << lastError();
        ASSERT_EQ(list(CLASS_IMUS).handleCount, 1);
        r_ = list(CLASS_IMUS).devices[0];
        // The read period in the simulated tracker's own unit.
        r_->imu.readPeriodUnit = c.scenario.readPeriodUnit;
        ImuConfig config{};
        config.mode = 2;
        config.sampleCount = 4;
        config.channelSelect = 0x01FF;
        config.rate = 100;
        ASSERT_EQ(devcoreImuSetConfig(nullptr, config), 1) << lastError();
        ASSERT_EQ(r_->modeWord, 2);
    }
    // Starts the pushing; the pushed frames are due a period apart from then.
    void start() {
        ASSERT_EQ(devcoreImuStart(nullptr), 1) << lastError();
        started_ = now();
    }
    // Reads once halfway between the k-th pushed frame (from 1) and the next; the result.
    int readAfterFrame(int k, ImuData* out) {
        const double at = started_ + (k + 0.5) * r_->acq.period;
        if (now() < at) wait(at - now());
        ImuData* places[1] = {out};
        return devcoreImuRead(nullptr, places);
    }
    // The URM part's read-state word, with its two time-of-flight counts.
    std::vector<int> urmSlot() const {
        const PushedReply& urm = r_->pushed[1];
        return {urm.state, urm.data[0] | (urm.data[1] << 8), urm.data[2] | (urm.data[3] << 8)};
    }
    Station* s_ = nullptr;
    DeviceRecord* r_ = nullptr;
    double started_ = 0;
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

TEST_F(CorrinPush, EachPushedFrameKindGoesToItsOwnReadState) {
    attachPushing({0x0E, 0x0A, 0x0D});
    start();
    // 0x0E: a URM sample alone fills the URM part's read state; the IMU read waits on.
    ImuData imu{};
    imu.words[0] = 7;
    EXPECT_EQ(readAfterFrame(1, &imu), DEV_PENDING) << lastError();
    EXPECT_EQ(imu.words[0], 7) << "nothing for the IMU part";
    EXPECT_EQ(urmSlot(), (std::vector<int>{READ_COMPLETE, 2500, 1200}));
    const double urmTaken = r_->pushed[1].time;
    std::memset(r_->pushed[1].data, 0, 4);
    // 0x0A: the IMU sample is read, its URM part copied to the URM read state.
    ASSERT_EQ(readAfterFrame(2, &imu), 1) << lastError();
    EXPECT_EQ(imu.words[0], 100 * 16) << "four readings of 100, scaled to sixteen";
    EXPECT_EQ(urmSlot(), (std::vector<int>{READ_COMPLETE, 2500, 1200}));
    EXPECT_GT(r_->pushed[1].time, urmTaken);
    const double combinedTaken = r_->pushed[1].time;
    // 0x0D: an IMU sample alone leaves the URM part as it was.
    imu.words[0] = 7;
    ASSERT_EQ(readAfterFrame(3, &imu), 1) << lastError();
    EXPECT_EQ(imu.words[0], 100 * 16);
    EXPECT_EQ(r_->pushed[1].time, combinedTaken);
    const uint64_t pushed = s_->bus.pushFramesSent(0);
    EXPECT_GE(pushed, 3u);
    // Every frame was taken whole: the port holds no bytes of a frame left half-read.
    EXPECT_EQ(r_->port->queueErrors, 0);
}

TEST_F(CorrinPush, CombinedFramesOnlyKeepTheImuReadsComingAndTheUrmStateFresh) {
    attachPushing({0x0A});
    start();
    double last = -1;
    for (int i = 0; i < 10; ++i) {
        ImuData imu{};
        ASSERT_EQ(readAfterFrame(i + 1, &imu), 1) << i << " " << lastError();
        EXPECT_EQ(imu.words[0], 100 * 16);
        EXPECT_GT(imu.timeStamp, last);
        last = imu.timeStamp;
        EXPECT_EQ(urmSlot(), (std::vector<int>{READ_COMPLETE, 2500, 1200}));
    }
    EXPECT_EQ(r_->failures, 0) << "no frame missed or given up";
}

}  // namespace
}  // namespace dctest
