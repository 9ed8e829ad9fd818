// The decoders of IMU, URM and VSDP samples, the missed-reply window and the synchronous
// cycle's deadlines, on records of the core's pool and the test clock.
#include <cstring>

#include "tests/devlib/devcore/devcorerig.h"

namespace dctest {
namespace {

// The tests build device records by hand, put raw sample words into them and check what the
// decoders make of them, so no reply has to travel a line. The IMU cases share one prepared record
// whose sixteen-reading count leaves words unscaled until a test changes it. The last two tests go
// a level higher, through the asynchronous and synchronous reads, where elapsed time decides the
// result and is moved on with the test clock.
class AcquisitionDecode : public DevcoreRig {
  protected:
    // The class lists named and typed, as an open leaves them.
    void SetUp() override {
        DevcoreRig::SetUp();
        devcoreInitClassLists();
    }
    void freshCore() {
        startAfresh();
        devcoreInitClassLists();
    }
    // The items given fix which words the map holds, while the channel selection is the same for
    // every caller. The period is 0.01 s and a time-stamp tick 10 us, the figures the time
    // expectations below rest on. Marking the first sample matters too, since the decoder masks
    // out some items just after a start.
    DeviceRecord* imu(const std::vector<uint16_t>& items) {
        if (stations_.empty()) station(0).bus.addDevice(device(0));
        DeviceRecord* r = record(0, static_cast<int>(g_devcore.deviceCount), DEVCORE_TYPE_IMU);
        EXPECT_EQ(devcoreSetupMap(r, MAP_IMU, items.data(), static_cast<int>(items.size())), 1)
            << lastError();
        r->imu.tickPeriod = 1e-5;
        r->acq.sampleCount = 16;
        r->acq.period = 0.01;
        r->acq.channelSelectWord = 0x03FF;
        r->acq.channelSelect = 0x7F;
        r->timing.firstSample = 1;
        return r;
    }
};

// A word summed over fewer than sixteen readings is multiplied by 16/count: 1000 over 4 gives
// 4000. The excess-coded word is then moved by 0x8000 modulo 65536, so 0 becomes 0x8000 and 0x8000
// becomes 0. A count of 0 divides nothing and leaves the word as it is.
TEST_F(AcquisitionDecode, ImuWordsAreScaledToSixteenReadingsAndOffsetWhereExcessCoded) {
    DeviceRecord* r = imu({529, 535, 538});
    r->imu.temperatureScale = 0.5;
    r->imu.temperatureOffset = -10;
    struct Case {
        int count;
        uint16_t word;
        uint16_t excess;
        uint16_t expectWord;
        uint16_t expectExcess;
    } cases[] = {
        {4, 1000, 0x0000, 4000, 0x8000},
        {16, 1000, 0x8000, 1000, 0},
        {0, 1000, 0x8000, 1000, 0},
    };
    for (const Case& c : cases) {
        r->acq.sampleCount = c.count;
        r->imuSample.sensor[0] = c.word;
        r->imuSample.sensor[6] = c.excess;
        r->temperatureWord = 100;
        ImuData out{};
        ASSERT_EQ(devcoreDecodeImuSample(r, &out), 1);
        EXPECT_EQ(out.words[0], c.expectWord) << c.count;
        EXPECT_EQ(out.words[6], c.expectExcess) << c.count;
        // Only counts 1 to 15 are scaled. For a count of 4 the raw 100 becomes 400 and the
        // temperature 400 * 0.5 - 10 = 190; for the other two it is 40.
        const double raw = (c.count >= 1 && c.count <= 15) ? 100 * 16 / c.count : 100;
        EXPECT_DOUBLE_EQ(out.temperature, raw * 0.5 - 10);
    }
}

// From 65530 to 4 is 10 ticks across the 16-bit wrap, or 10e-5 s. With noWrap set the same step
// back is an error. Each case needs a fresh core because the time stamp builds on the sample
// before.
TEST_F(AcquisitionDecode, TheTimeStampCounterWrapsUnlessTheDeviceSaysItDoesNot) {
    for (int noWrap : {0, 1}) {
        freshCore();
        DeviceRecord* r = imu({542});
        r->acq.noWrap = noWrap;
        ImuData first{}, second{};
        r->timeStampWord = 65530;
        ASSERT_EQ(devcoreDecodeImuSample(r, &first), 1);
        r->timeStampWord = 4;
        second.timeStamp = -7;
        EXPECT_EQ(devcoreDecodeImuSample(r, &second), noWrap ? 0 : 1);
        if (noWrap)
            EXPECT_EQ(second.timeStamp, -7) << "a failed sample leaves the record alone";
        else
            EXPECT_NEAR(second.timeStamp - first.timeStamp, 10e-5, 1e-12);
    }
}

// 0x01C0 is bits 6 to 8, counted from item 529. The third sample reports the full 0x03FF although
// the map holds two items, so the mask follows the channel selection and not the map.
TEST_F(AcquisitionDecode, TheFirstTwoSamplesAfterAStartLeaveOutItems535To537) {
    DeviceRecord* r = imu({529, 535});
    const uint16_t masks[3] = {0x03FF & ~0x01C0, 0x03FF & ~0x01C0, 0x03FF};
    for (uint16_t mask : masks) {
        ImuData out{};
        ASSERT_EQ(devcoreDecodeImuSample(r, &out), 1);
        EXPECT_EQ(out.itemMask, mask);
    }
}

// A count of 2500 at 2.5 MHz is 0.001 s, less the 0.0001 s offset. A count or clock of zero still
// gives a valid sample, with quality and flight 0. On the linked record the echoed 5 does not
// match start counter 4, so the sample is refused, though its quality and flight are filled in.
TEST_F(AcquisitionDecode, UrmSamples) {
    station(0).bus.addDevice(device(0, DEVCORE_TYPE_URM));
    DeviceRecord* r = record(0, 0, DEVCORE_TYPE_URM);
    r->urm[0].timing[0] = 2500000.0;
    r->urm[0].timing[2] = 0.0001;
    struct Case {
        uint16_t count;
        double clock;
        int linked;
        uint8_t echoed;
        int result;
        int valid;
        int quality;
        double flight;
    } cases[] = {
        {0, 2500000.0, 0, 0, 1, 1, 0, 0},
        {2500, 2500000.0, 0, 0, 1, 1, 255, 0.001 - 0.0001},
        {2500, 0.0, 0, 0, 1, 1, 0, 0},  // no clock: nothing to divide by
        {2500, 2500000.0, 2048, 5, 0, 0, 255, 0.001 - 0.0001},
    };
    for (const Case& c : cases) {
        r->urmWords[0] = c.count;
        r->urm[0].timing[0] = c.clock;
        r->frame.linkKind = c.linked;
        r->urmQuality = c.echoed;
        r->push.startCounter = 4;
        UrmData out{};
        EXPECT_EQ(devcoreDecodeUrmSample(r, 1, &out), c.result);
        EXPECT_EQ(out.valid, c.valid);
        EXPECT_EQ(out.quality, c.quality);
        EXPECT_NEAR(out.timeOfFlight, c.flight, 1e-12);
    }
}

// The counter is one byte at 5 ms a step. From 250 to 3 is 9 steps modulo 256, so the time goes on
// to 259 steps and the 8 packets between count as failures.
TEST_F(AcquisitionDecode, VsdpCounterWrapsAndCountsMissedPackets) {
    station(0).bus.addDevice(device(0, DEVCORE_TYPE_VSDP));
    DeviceRecord* r = record(0, 0, DEVCORE_TYPE_VSDP);
    r->modeWord = 2;
    r->vsdpSettings.rateDivisor = 5;
    r->vsdpSettings.replyLength = 2 + 1 + 2 + 6 + 6;
    const uint8_t first[] = {3, 250, 0x81, 0, 0, 1, 0, 0, 0, 0, 0, 2, 0, 0, 0, 0, 0};
    std::memcpy(r->pushed[0].data, first, sizeof first);
    VsdpData out{};
    ASSERT_EQ(devcoreDecodeVsdpSample(r, &out), 1) << lastError();
    EXPECT_EQ(out.hostFlags, 0x01 | 0x01) << "bit 7 to bit 0";
    EXPECT_EQ(out.valid, DEVCORE_VSDP_FLAGS | DEVCORE_VSDP_INERTIAL);
    EXPECT_NEAR(out.timeStamp, 250 * 0.005, 1e-12);
    r->pushed[0].data[1] = 3;
    r->failures = 0;
    ASSERT_EQ(devcoreDecodeVsdpSample(r, &out), 1);
    EXPECT_NEAR(out.timeStamp, 259 * 0.005, 1e-12);
    EXPECT_EQ(r->failures, 8);
    r->pushed[0].data[0] = 0;
    out.timeStamp = -1;
    EXPECT_EQ(devcoreDecodeVsdpSample(r, &out), 0);
    EXPECT_EQ(lastError(), std::string("Unsupported packet config for ") + r->name);
    EXPECT_EQ(out.timeStamp, -1);
}

// In 1.5 s at 0.01 s a period 150 replies were due; 40 came, 26.7 percent, shown as 27. With a 1 s
// period the link state is -1, yet the window restarts all the same.
TEST_F(AcquisitionDecode, TheMissedWindowCountsLostRepliesAndSkipsPeriodsItCannotDivide) {
    struct Case {
        double period;
        int linkState;
    } cases[] = {{0.01, 27}, {1.0, -1}};
    for (const Case& c : cases) {
        freshCore();
        DeviceRecord* r = imu({529});
        devcoreAddToClass(&devcoreClass(CLASS_IMUS), r);
        r->modeWord = 2;
        r->acq.period = c.period;
        devcoreArmPushedReply(r);
        r->push.windowStart = now() - 1.5;
        r->push.windowReplies = 40;
        EXPECT_EQ(devcoreAsyncRead(r, &devcoreClass(CLASS_IMUS), nullptr), DEV_PENDING) << lastError();
        EXPECT_EQ(r->linkState, c.linkState) << c.period;
        EXPECT_EQ(r->push.windowReplies, 0) << "the window restarts";
    }
}

TEST_F(AcquisitionDecode, ASynchronousReadCompletesOnlyAtEachCycleDeadline) {
    DeviceRecord* r = imu({529});
    ClassList& imus = devcoreClass(CLASS_IMUS);
    devcoreAddToClass(&imus, r);
    devcoreAddHandle(&imus, nullptr, r, DEVCORE_TYPE_IMU, 0, 0);
    r->modeWord = 3;
    r->acq.readCount = 3;
    devcoreArmPushedReply(r);
    imus.readPending = 1;
    g_devcore.acquisition.syncCycleIndex = 0;
    const double start = now();
    g_devcore.acquisition.syncCycleStart = start;
    // The first two deadlines lie 0.2 ms before the end of their 10 ms period, the last 0.8 ms
    // before the end of the cycle.
    const double deadlines[3] = {0.0098, 0.0198, 0.03 - 0.0008};
    for (int i = 0; i < 3; ++i) {
        devcoreArmPushedReply(r);
        // The sample is marked as already in, so only the deadline can hold the read back: it is
        // tried 0.2 ms before and 0.1 ms after.
        r->pushed[0].state = READ_COMPLETE;
        ImuData out{};
        ImuData* places[1] = {&out};
        wait(deadlines[i] - 0.0002 - (now() - start));
        EXPECT_EQ(devcoreSyncRead(nullptr, &imus, reinterpret_cast<void**>(places)), DEV_PENDING) << i;
        wait(deadlines[i] + 0.0001 - (now() - start));
        EXPECT_EQ(devcoreSyncRead(nullptr, &imus, reinterpret_cast<void**>(places)), 1) << i << lastError();
    }
    // The third of three reads closes the cycle. The loop left the state complete, so finding it
    // armed shows that the read itself did it.
    EXPECT_EQ(g_devcore.acquisition.syncCycleIndex, 0);
    EXPECT_EQ(r->pushed[0].state, READ_ARMED) << "re-armed for the next start";
    EXPECT_EQ(devcoreSyncRead(r, &imus, nullptr), 0);
    EXPECT_EQ(lastError(), "Single-device reads not supported in synchronous push mode");
}

}  // namespace
}  // namespace dctest
