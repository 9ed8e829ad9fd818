// IMU rates and modes, channel select, the configuration's checks, hub settings and the
// display's port row, against simulated stations on in-process lines.
#include <string>
#include <vector>

#include "devlib/lcd.h"
#include "sim/stations/personalities.h"
#include "tests/devlib/devcore/detectrig.h"

namespace dctest {
namespace {

// Puts records into the core's class lists by hand instead of running detection, so that a test
// sets exactly the periods and flags it depends on.
class AcquisitionConfig : public DevcoreRig {
  protected:
    // The class lists named and typed, as an open leaves them.
    void SetUp() override {
        DevcoreRig::SetUp();
        devcoreInitClassLists();
    }
    // SetUp runs once for a test, not for each row of its table. Loops call this so that flags,
    // class members and modes left by one row cannot decide the next.
    void freshCore() {
        startAfresh();
        devcoreInitClassLists();
    }
    // An IMU of the IMU class on its own port, with one handle.
    DeviceRecord* imu(int portIndex, int address = 0) {
        station(portIndex).bus.addDevice(device(static_cast<uint8_t>(address)));
        DeviceRecord* r = record(portIndex, address, DEVCORE_TYPE_IMU);
        // With this unit a period of 0.01 s becomes 18 in register 5. Zero would not do: the rate
        // is refused for a device without a unit.
        r->imu.readPeriodUnit = 1.0 / 1800;
        r->imu.tickPeriod = 1e-5;
        r->acq.sampleCount = 16;
        devcoreAddToClass(&devcoreClass(CLASS_IMUS), r);
        // The handles follow the order of these calls, so the first IMU is reached as handles[0]
        // and the second as handles[1].
        devcoreAddHandle(&devcoreClass(CLASS_IMUS), nullptr, r, DEVCORE_TYPE_IMU, 0, 0);
        return r;
    }
    // Register writes (command 2) the station saw, as register numbers.
    static std::vector<int> writtenRegisters(Station& s) {
        std::vector<int> out;
        // The low four bits of byte 1 are the command and byte 2 is the register number. The size
        // is tested first, so a short frame is dropped before its bytes are indexed.
        for (const auto& f : frames(s))
            if (f.bytes.size() > 3 && (f.bytes[1] & 0x0F) == 2) out.push_back(f.bytes[2]);
        return out;
    }
    static ImuConfig config(int mode, double rate, int sampleCount = 16, int channels = 0x3FF) {
        ImuConfig c{};
        c.mode = static_cast<uint16_t>(mode);
        c.sampleCount = static_cast<uint16_t>(sampleCount);
        c.channelSelect = static_cast<uint16_t>(channels);
        c.rate = rate;
        return c;
    }
};

// Mode 3 keeps the default period of 1/180 s and reaches the rate by a read count: 180 / 60 = 3,
// or 4 with a URM present. 250 is above 180 and is refused. Mode 2 sets the period from the rate
// instead, 1/100 s for 100, with a read count of 0; rate 0 asks for the default period.
TEST_F(AcquisitionConfig, RatesFollowTheDefaultPeriodOfTheMode) {
    struct Case {
        int mode;
        double rate;
        bool urms;
        bool oldCorrinRadio;
        int result;
        double period;
        int readCount;
        const char* error;
    } cases[] = {
        {3, 60, true, false, 1, 1.0 / 180, 4, ""},
        {3, 60, false, false, 1, 1.0 / 180, 3, ""},
        {3, 60, true, true, 0, 0, 0, "Requested rate is not supported"},
        {3, 250, false, false, 0, 0, 0, "Requested rate is too high"},
        {2, 100, false, false, 1, 0.01, 0, ""},
        {2, 0, false, false, 1, 1.0 / 180, 0, ""},
    };
    for (const Case& c : cases) {
        freshCore();
        DeviceRecord* r = imu(0);
        if (c.urms) {
            devcoreAddToClass(&devcoreClass(CLASS_URMS), record(0, 3, DEVCORE_TYPE_URM));
            // A radio receiver keeps the 1/180 s default that URMs alone would change.
            record(0, 4, DEVCORE_TYPE_RECEIVER)->radio.version = 128;
        }
        if (c.oldCorrinRadio) devcoreClass(CLASS_CORRIN).flags |= DEVCORE_CORRIN_OLD_RADIO;
        devcoreClearError();
        // -1 is neither 0 nor 1, so the check at the end proves that the call wrote the variable.
        int changed = -1;
        EXPECT_EQ(devcoreSetImuRate(r, c.mode, c.rate, &changed), c.result) << c.rate;
        EXPECT_EQ(lastError(), c.error);
        if (c.result != 1) {
            EXPECT_EQ(r->modeWord, 0) << "the device keeps its mode";
            continue;
        }
        EXPECT_NEAR(r->acq.period, c.period, 1e-12);
        EXPECT_EQ(r->acq.readCount, c.readCount);
        EXPECT_EQ(r->imu.readCount, c.readCount);
        EXPECT_EQ(r->modeWord, c.mode);
        EXPECT_EQ(changed, 1);
    }
}

// The period reaches the device as a number of units in one byte. With a unit of 1e-6 the default
// 1/180 s would be about 5556, far above 255; with 0 there is nothing to divide by. Refusing
// before the first write keeps the device from being left half changed.
TEST_F(AcquisitionConfig, AReadPeriodByteOutsideItsRangeFailsBeforeAnythingIsWritten) {
    Station& s = station(0);
    s.bus.addDevice(device(0));
    DeviceRecord* r = record(0, 0, DEVCORE_TYPE_IMU);
    for (double unit : {0.0, 1e-6}) {  // no unit; a period of thousands of units
        r->imu.readPeriodUnit = unit;
        s.bus.clearFrames();
        int changed = 0;
        EXPECT_EQ(devcoreSetImuRate(r, 2, 0, &changed), 0) << unit;
        EXPECT_EQ(lastError(), "Requested rate is not supported");
        EXPECT_TRUE(frames(s).empty());
        devcoreClearError();
    }
}

// An IMU as detection leaves it, set up from its descriptor or with the defaults of an IMU
// without one.
class AcquisitionConfigDetected : public DetectRig {};

// Synchronous push at a rate far below the default period's asks for hundreds of readings a
// cycle; register 7 holds one byte, so a read count it cannot hold is refused like a read period
// it cannot hold, and leaves the device and the core as they were.
TEST_F(AcquisitionConfigDetected, ASynchronousReadCountAboveOneByteIsRefused) {
    const double kTaken = 180.0 / 255;             // 255 default periods of 1/180 s a cycle
    const double kRefused[] = {180.0 / 256, 0.5};  // 256 and 360
    for (bool described : {true, false}) {
        SCOPED_TRACE(described ? "with a descriptor" : "without a descriptor");
        startAfresh();
        Station& s = attach(0, {sim::imuDevice(0, described ? sim::imuStationDescriptor(0) : sim::Bytes{})});
        ASSERT_EQ(open(), 1) << lastError();
        ImuOps ops{};
        devcoreGetImuOps(ops);
        DeviceHandle* h = handle(CLASS_IMUS, 0);
        // Confirms that the two runs took different set-up paths; otherwise the second would only
        // repeat the first.
        ASSERT_EQ(h->record->stationType, described ? 50 : 7);

        // Refused from the polled state detection left, then from a synchronous one at the edge.
        for (bool fromEdge : {false, true}) {
            SCOPED_TRACE(fromEdge ? "after the edge was taken" : "after detection");
            if (fromEdge) {
                ImuConfig edge = imuConfig(3, kTaken);
                // 180 / (180 / 255) gives a read count of 255, the most one byte holds. The
                // refusals that follow then start from a nonzero count, which they must also leave
                // alone.
                ASSERT_EQ(ops.setConfig(h, edge), 1) << lastError();
                EXPECT_EQ(lastError(), "");
                EXPECT_EQ(s.bus.registers(0)[7], 255);
            }
            ImuConfig before{};
            ImuInfo infoBefore{};
            ASSERT_EQ(ops.getConfig(h, before), 1);
            ASSERT_EQ(ops.getInfo(h, infoBefore), 1) << lastError();
            const auto registersBefore = s.bus.registers(0);
            for (double rate : kRefused) {
                SCOPED_TRACE(rate);
                // Cleared after the snapshot, so frames exchanged by getConfig or getInfo do not
                // count against the refused call. The check for no frames likewise comes before
                // they run again.
                s.bus.clearFrames();
                ImuConfig c = imuConfig(3, rate);
                EXPECT_EQ(ops.setConfig(h, c), 0);
                EXPECT_EQ(lastError(), "Failed to set mode for IMU1-0: Requested rate is not supported");
                EXPECT_TRUE(frames(s).empty()) << "nothing reaches the device";
                EXPECT_EQ(s.bus.registers(0), registersBefore);
                ImuConfig after{};
                ImuInfo infoAfter{};
                ASSERT_EQ(ops.getConfig(h, after), 1);
                ASSERT_EQ(ops.getInfo(h, infoAfter), 1) << lastError();
                EXPECT_EQ(after.mode, before.mode);
                EXPECT_EQ(after.sampleCount, before.sampleCount);
                EXPECT_EQ(after.channelSelect, before.channelSelect);
                // Compared exactly: an untouched rate is the same double, while one worked out
                // anew from the period could differ in its last bits.
                EXPECT_EQ(after.rate, before.rate);
                EXPECT_EQ(infoAfter.readCount, infoBefore.readCount);
                EXPECT_EQ(infoAfter.period, infoBefore.period);
                // The class keeps an output mode beside the device's own, and a refusal must not
                // move that either.
                EXPECT_EQ(list(CLASS_IMUS).outputMode, before.mode);
            }
        }
    }
}

// With 1 as second argument the selection word becomes register bits, with 0 the way goes back.
// One word bit is enough to set its group's bit, but the way back sets the whole group: 0x0001
// gives 0x01, and 0x01 gives 0x0003. The ten word bits of 0x03FF fit in six register bits, 0x3F.
TEST_F(AcquisitionConfig, ChannelSelectMapsWordGroupsToRegisterBits) {
    EXPECT_EQ(devcoreChannelSelectConvert(0x0001, 1), 0x01);
    EXPECT_EQ(devcoreChannelSelectConvert(0x01, 0), 0x0003);
    EXPECT_EQ(devcoreChannelSelectConvert(0x03FF, 1), 0x3F);
    EXPECT_EQ(devcoreChannelSelectConvert(0x0100, 1), 0x10);
}

// Each row spoils a single field. For the sample count, 0 and 17 are refused where 16, the default
// of config(), is accepted.
TEST_F(AcquisitionConfig, BadConfigurationsAreRefusedBeforeAnythingIsSent) {
    imu(0);
    Station& s = *stations_.back();
    s.bus.clearFrames();
    struct Case {
        ImuConfig c;
        const char* error;
    } cases[] = {
        {config(0, 0, 0), "Illegal IMU sample count specified"},
        {config(0, 0, 17), "Illegal IMU sample count specified"},
        {config(4, 0), "Illegal IMU output mode specified"},
        {config(0, 0, 16, 0), "Illegal IMU channel select specified"},
    };
    ImuOps ops;
    devcoreGetImuOps(ops);
    for (Case& c : cases) {
        EXPECT_EQ(ops.setConfig(nullptr, c.c), 0);
        EXPECT_EQ(lastError(), c.error);
    }
    ImuConfig good = config(0, 0);
    HubConfig hub{};
    // The entry after the only handle in use. The configuration is good, so the handle alone
    // causes the refusal.
    EXPECT_EQ(ops.setConfig(&devcoreClass(CLASS_IMUS).handles[0] + 1, good), 0);
    HubOps hubs;
    devcoreGetHubOps(hubs);
    EXPECT_EQ(hubs.getConfig(&devcoreClass(CLASS_IMUS).handles[0], hub), 0);
    EXPECT_EQ(lastError(), "Can't get beacon hub config with supplied handle");
    // setConfig takes a null handle and applies to the class, but reading back needs one
    // particular device, so null is refused here.
    EXPECT_EQ(ops.getConfig(nullptr, good), 0);
    EXPECT_EQ(lastError().rfind("Can't get IMU config with supplied handle", 0), 0u);
    EXPECT_TRUE(frames(s).empty());
}

// Registers 5 and 7 take the read period and the read count. The first call must write both and
// the second neither, as nothing has changed. Other registers may be written again; the test does
// not look at them.
TEST_F(AcquisitionConfig, ARepeatedSetConfigWritesNoRateRegister) {
    imu(0);
    Station& s = *stations_.back();
    ImuOps ops;
    devcoreGetImuOps(ops);
    ImuConfig c = config(2, 100, 4, 0x0007);
    ASSERT_EQ(ops.setConfig(nullptr, c), 1) << lastError();
    const auto first = writtenRegisters(s);
    EXPECT_NE(std::find(first.begin(), first.end(), 5), first.end());
    EXPECT_NE(std::find(first.begin(), first.end(), 7), first.end());
    EXPECT_EQ(s.bus.registers(0)[6], 4);
    // In 0x0007, word bits 0 and 1 share register bit 0x01 and word bit 2 gives 0x02. The mode
    // adds 0x40, not the selection.
    EXPECT_EQ(s.bus.registers(0)[9], 0x01 | 0x02 | 0x40) << "the time-stamp bit in mode 2";
    EXPECT_EQ(s.bus.registers(0)[5], 18);  // 0.01 s in units of 1/1800 s
    s.bus.clearFrames();
    ASSERT_EQ(ops.setConfig(nullptr, c), 1) << lastError();
    const auto again = writtenRegisters(s);
    EXPECT_EQ(std::find(again.begin(), again.end(), 5), again.end());
    EXPECT_EQ(std::find(again.begin(), again.end(), 7), again.end());
    ImuConfig back{};
    ASSERT_EQ(ops.getConfig(&devcoreClass(CLASS_IMUS).handles[0], back), 1);
    EXPECT_EQ(back.mode, 2);
    EXPECT_EQ(back.sampleCount, 4);
    EXPECT_EQ(back.channelSelect, 0x0007);
    EXPECT_EQ(back.rate, 100);
    EXPECT_EQ(devcoreClass(CLASS_IMUS).outputMode, 2);
}

// Both IMUs are in mode 3, but 180 / 60 = 3 and 180 / 90 = 2 give them different read counts. The
// class then has no common setting, which outputMode shows as -1, and a start for the whole class
// is refused.
TEST_F(AcquisitionConfig, TwoImusInModeThreeAtDifferentRatesMakeTheClassMixed) {
    imu(0);
    imu(1);
    ImuOps ops;
    devcoreGetImuOps(ops);
    ImuConfig slow = config(3, 60), fast = config(3, 90);
    ASSERT_EQ(ops.setConfig(&devcoreClass(CLASS_IMUS).handles[0], slow), 1) << lastError();
    ASSERT_EQ(ops.setConfig(&devcoreClass(CLASS_IMUS).handles[1], fast), 1) << lastError();
    EXPECT_EQ(devcoreClass(CLASS_IMUS).outputMode, -1);
    EXPECT_EQ(ops.start(nullptr), 0);
    EXPECT_EQ(lastError(), "Mixed output mode not supported for start");
}

// The request succeeds with another mode than the one asked for. The caller learns of it through
// c, which is passed by reference and rewritten from 1 to 0.
TEST_F(AcquisitionConfig, AnOldCorrinAskedForAutomaticGetsPolled) {
    imu(0);
    devcoreClass(CLASS_CORRIN).flags |= DEVCORE_CORRIN_OLD_MODES;
    ImuConfig c = config(1, 0);
    ASSERT_EQ(devcoreImuSetConfig(nullptr, c), 1) << lastError();
    EXPECT_EQ(c.mode, 0);
}

TEST_F(AcquisitionConfig, HubSettingsGoToRegistersElevenToFourteen) {
    Station& s = station(0);
    s.bus.addDevice(sim::hubDevice(1));
    DeviceRecord* hub = record(0, 1, DEVCORE_TYPE_HUB);
    devcoreAddToClass(&devcoreClass(CLASS_HUBS), hub);
    devcoreAddHandle(&devcoreClass(CLASS_HUBS), nullptr, hub, DEVCORE_TYPE_HUB, 0, 0);
    HubOps ops;
    devcoreGetHubOps(ops);
    HubConfig c{{0x04, 0xC2}, 3, 0, 1, 1};
    ASSERT_EQ(ops.setConfig(nullptr, c), 1) << lastError();
    const auto regs = s.bus.registers(0);
    EXPECT_EQ(regs[11], 0x04);
    EXPECT_EQ(regs[12], 0xC2);
    EXPECT_EQ(regs[13], 210);
    EXPECT_EQ(regs[14], 3);
    // Filled with 9s, so a field that getConfig left alone would fail its comparison.
    HubConfig back{{9, 9}, 9, 9, 9, 9};
    ASSERT_EQ(ops.getConfig(&devcoreClass(CLASS_HUBS).handles[0], back), 1) << lastError();
    EXPECT_EQ(back.chirp[0], 0x04);
    EXPECT_EQ(back.chirp[1], 0xC2);
    EXPECT_EQ(back.volume, 3);
    EXPECT_EQ(back.powerBoost, 0) << "no board";
}

// The driver table holds plain function pointers, which carry no state, so the recorders append to
// this one string. It has to be cleared before an expectation on the whole text.
std::string g_lcdLog;
int recordChar(int c) {
    g_lcdLog += "c" + std::to_string(c) + ";";
    return 1;
}
int recordText(const char* t) {
    g_lcdLog += std::string("t[") + t + "];";
    return 1;
}
int recordMove(int column, int line) {
    g_lcdLog += "m" + std::to_string(column) + "," + std::to_string(line) + ";";
    return 1;
}
// Fills the driver entries that are not recorded; a call to one leaves no trace in the log.
int spare(int) {
    return 1;
}

TEST_F(AcquisitionConfig, ThePortRowIsCentredAndMarkedOnLineTwo) {
    const LcdDriver driver{recordChar, spare, recordText, recordMove, spare, spare, spare};
    const LcdConfig lcd{1, 0, 0, 16, 0, 0, 0};
    g_lcdLog.clear();
    devcoreLcdShowPorts(0, 3);
    EXPECT_EQ(g_lcdLog, "") << "no display flag";
    lcdInstallDriver(&driver, &lcd);
    g_devcore.open.lcd = 1;
    // Ports 0 to 3 on 16 columns leave (16 - 4) / 2 = 6 blanks on the left. The text starts in
    // column 1, so port n stands in column 7 + n.
    devcoreLcdShowPorts(0, 3);
    EXPECT_EQ(g_lcdLog.rfind("m1,2;t[      ____", 0), 0u) << g_lcdLog;
    g_lcdLog.clear();
    // The second argument picks the mark: 1 gives character 61, '=', 2 gives 45, '-', and 0 gives
    // 255. Port 2 lands in column 7 + 2 = 9, which needs the row laid out by the call above.
    devcoreLcdMarkPort(2, 1);
    devcoreLcdMarkPort(3, 2);
    devcoreLcdMarkPort(0, 0);
    EXPECT_EQ(g_lcdLog, "m9,2;c61;m10,2;c45;m7,2;c255;");
    // The flag is still set when the driver goes, so the next call has to notice that itself and
    // clear it.
    lcdInstallDriver(nullptr, nullptr);
    devcoreLcdShowPorts(0, 3);
    EXPECT_EQ(g_devcore.open.lcd, 0) << "no display after all";
}

}  // namespace
}  // namespace dctest
