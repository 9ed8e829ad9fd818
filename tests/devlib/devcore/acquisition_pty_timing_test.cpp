// Starts and reads over pseudo-terminals, the real serial path, against simulated IMUs, URMs,
// button boards and hubs: what the in-process line shows exactly must hold on a real terminal.
// Replies come within reply time-outs of a few milliseconds and pushed replies at their period,
// which hangs on the machine keeping them, hence the timing label; the time-outs carry a timing
// multiplier for a loaded machine.
#include <gtest/gtest.h>
#include <sys/ioctl.h>

#include <memory>
#include <vector>

#include "sim/stations/personalities.h"
#include "sim/stations/ptystation.h"
#include "tests/devlib/devcore/devcorerig.h"
#include "tests/support/envguard.h"

namespace {

using dctest::Bytes;
using dctest::imuConfig;
using dctest::readImus;

// The tests add simulated devices to pseudo-terminal stations, make the matching core records by
// hand instead of by detection, then drive the public start, read and configuration calls on the
// real clock. Each checks both ends: the values the caller gets, and the frames, registers or line
// changes the station saw. Stations keep their frames until cleared, so a test clears them just
// before the step whose traffic it counts. Class membership, handles and device set-up must be in
// place before a call that takes a null handle can find its devices.
class AcquisitionPty : public dctest::PtyPortRig {
  protected:
    void SetUp() override {
        PtyPortRig::SetUp();
        devcoreInitClassLists();
    }
    // An IMU alone on a port of its own, set up as detection leaves it (polled, every item).
    DeviceRecord* imu(int index, const sim::ImuScenario& scenario = {}) {
        station(index).bus().addDevice(dctest::acquiringImu(scenario));
        DeviceRecord* r = record(index, 0, DEVCORE_TYPE_IMU);
        // The record takes its read period unit from the scenario, so that the core and the
        // simulated IMU count periods alike.
        EXPECT_EQ(dctest::setUpImu(r, scenario.readPeriodUnit), 1) << lastError();
        return r;
    }
    static ClassList& imus() { return devcoreClass(CLASS_IMUS); }
    // The frames of a station with the command code, and register writes of the register.
    static int commands(sim::PtyStation& s, int code, size_t size) {
        int n = 0;
        // Byte 1 holds the command in its low four bits and the device address in its high four.
        // The frame size is compared as well, because the same command code can appear in frames
        // of other lengths.
        for (const auto& f : s.bus().frames())
            if (f.bytes.size() == size && (f.bytes[1] & 0x0F) == code) ++n;
        return n;
    }
    static int registerWrites(sim::PtyStation& s, int reg) {
        int n = 0;
        // Command 2 is a register write with the register number in byte 2. Frames of other
        // lengths are not counted.
        for (const auto& f : s.bus().frames())
            if (f.bytes.size() == 5 && (f.bytes[1] & 0x0F) == 2 && f.bytes[2] == reg) ++n;
        return n;
    }
};

// The second IMU reads 200 against the first one's 100, so samples swapped between the ports would
// show. Three cycles also prove that a finished read leaves the class ready for the next start.
TEST_F(AcquisitionPty, PolledImusOnTwoPortsDeliverTheirSamples) {
    sim::ImuScenario second;
    second.reading = 200;
    imu(0);
    imu(1, second);
    for (int cycle = 0; cycle < 3; ++cycle) {
        ASSERT_EQ(devcoreImuStart(nullptr), 1) << lastError();
        ImuData out[2] = {};
        ASSERT_EQ(readImus(out, 2), 1) << cycle << " " << lastError();
        EXPECT_EQ(out[0].words[0], 100 * 16) << "the first port's sample in its own record";
        EXPECT_EQ(out[1].words[0], 200 * 16);
        EXPECT_EQ(out[1].words[6], 200 * 16) << "excess code undone";
    }
    for (auto& s : stations_) EXPECT_EQ(commands(*s, 5, 3), 3) << "a start a cycle on each port";
}

// The rate becomes a period in units of 1/1800 s: 1800/180 = 10, and 1800/90 = 20. Clearing the
// frames before the repeated call makes a count of 0 mean that the unchanged configuration was
// recognised, not merely that the register kept its value.
TEST_F(AcquisitionPty, ARepeatedSetConfigWritesNoRateRegister) {
    imu(0);
    sim::PtyStation& s = *stations_.back();
    s.bus().clearFrames();  // the set-up's own writes
    ImuConfig c = imuConfig(2, 180);
    ASSERT_EQ(devcoreImuSetConfig(nullptr, c), 1) << lastError();
    EXPECT_EQ(registerWrites(s, 5), 1);
    EXPECT_EQ(registerWrites(s, 7), 1);
    EXPECT_EQ(s.bus().registers(0)[5], 10) << "1/180 s in units of 1/1800 s";
    s.bus().clearFrames();
    ASSERT_EQ(devcoreImuSetConfig(nullptr, c), 1) << lastError();
    EXPECT_EQ(registerWrites(s, 5), 0);
    EXPECT_EQ(registerWrites(s, 7), 0);
    c.rate = 90;
    ASSERT_EQ(devcoreImuSetConfig(nullptr, c), 1) << lastError();
    EXPECT_EQ(registerWrites(s, 5), 1) << "a new rate is written";
    EXPECT_EQ(s.bus().registers(0)[5], 20);
}

TEST_F(AcquisitionPty, AnAllUrmsReadGivesPendingThenCompletesAndTheNextCycleRuns) {
    DeviceRecord* urms[2];
    for (int port = 0; port < 2; ++port) {
        sim::PtyStation& s = station(port);
        s.bus().addDevice(dctest::acquiringUrm(static_cast<uint16_t>(2500 * (port + 1))));
        // Only the second URM is slow, by 20 ms. The first read therefore finds its reply missing,
        // and the read over both must stay pending even if the first URM has already answered.
        if (port == 1) s.bus().updateFaults(0, [](sim::StationFaults& f) { f.replyDelayUs = 20000; });
        DeviceRecord* r = record(port, 0, DEVCORE_TYPE_URM);
        ASSERT_EQ(dctest::setUpUrm(r), 1);
        urms[port] = r;
    }
    for (int cycle = 0; cycle < 2; ++cycle) {
        ASSERT_EQ(devcoreUrmStart(nullptr, 0), 1) << cycle << " " << lastError();
        UrmData out[2] = {};
        UrmData* places[2] = {&out[0], &out[1]};
        EXPECT_EQ(devcoreUrmRead(nullptr, places), DEV_PENDING) << lastError();
        int result = DEV_PENDING;
        const double end = timeutilNow() + 1.0;
        // The one-second limit makes a lost reply fail the test instead of hanging it.
        while (result == DEV_PENDING && timeutilNow() < end) {
            timeutilSleep(0.001);
            result = devcoreUrmRead(nullptr, places);
        }
        ASSERT_EQ(result, 1) << cycle << " " << lastError();
        // The counts are 2500 and 5000, which at 2.5 MHz are 0.001 s and 0.002 s, so each value
        // names the URM it came from.
        EXPECT_NEAR(out[0].timeOfFlight, 0.001, 1e-9) << "each URM in its own record";
        EXPECT_NEAR(out[1].timeOfFlight, 0.002, 1e-9);
        // Both the class and the slow device must drop their pending marks, or the second cycle
        // would begin with a read still outstanding.
        EXPECT_EQ(devcoreClass(CLASS_URMS).readPending, 0);
        EXPECT_EQ(urms[1]->push.readPending, 0);
    }
}

// Every fifth reply is dropped, so twelve delivered samples must span at least one gap. The time
// stamps still have to rise across it, and the gap has to show in the failure count. One failure
// is the least asked for, since the exact number depends on how the machine keeps time.
TEST_F(AcquisitionPty, AsynchronousPushAt180HzGivesRisingTimeStampsAndCountsADrop) {
    sim::ImuScenario scenario;
    scenario.ticksPerSample = 556;  // 1/180 s at 10 us a tick
    scenario.dropEvery = 5;
    DeviceRecord* r = imu(0, scenario);
    ImuConfig c = imuConfig(2, 180);
    ASSERT_EQ(devcoreImuSetConfig(nullptr, c), 1) << lastError();
    ASSERT_EQ(devcoreImuStart(nullptr), 1) << lastError();
    double last = -1;
    for (int i = 0; i < 12; ++i) {
        ImuData out{};
        ASSERT_EQ(readImus(&out, 1), 1) << i << " " << lastError();
        EXPECT_GT(out.timeStamp, last) << i;
        last = out.timeStamp;
    }
    EXPECT_GE(r->failures, 1) << "the dropped reply counts as missed";
    EXPECT_TRUE(stations_.back()->bus().pushing(0));
}

// In this mode one start triggers a whole cycle of three samples. A command sent between them
// would break the cycle, so the frames are cleared and counted for each cycle by itself.
TEST_F(AcquisitionPty, SynchronousPushSendsAStartPerCycleAndNoneMidCycle) {
    imu(0);
    ImuConfig c = imuConfig(3, 60);
    ASSERT_EQ(devcoreImuSetConfig(nullptr, c), 1) << lastError();
    ASSERT_EQ(imus().devices[0]->acq.readCount, 3);
    sim::PtyStation& s = *stations_.back();
    // Clearing frames is done per cycle, but the line log is counted over all three, so its length
    // is noted here and earlier edges are left out.
    const size_t before = s.bus().lineLog().size();
    for (int cycle = 0; cycle < 3; ++cycle) {
        s.bus().clearFrames();
        ASSERT_NO_FATAL_FAILURE(dctest::readThreeSampleCycle(cycle));
        EXPECT_EQ(commands(s, 5, 3), 1) << "one start a cycle, none mid-cycle";
    }
    int edges = 0;
    const auto log = s.bus().lineLog();
    for (size_t i = before; i < log.size(); ++i)
        if (log[i].line == "RTS" && log[i].on) ++edges;
    EXPECT_EQ(edges, 3) << "a trigger edge a cycle";
}

// Each IMU is configured through its own handle, and both are in mode 3. It is the difference in
// rate, 60 against 45, that makes the class mode mixed. The start must be refused before anything
// is sent, or one port would be left running without the other.
TEST_F(AcquisitionPty, TwoImusInSynchronousPushAtDifferentRatesCannotStart) {
    imu(0);
    imu(1);
    ImuConfig c = imuConfig(3, 60);
    ASSERT_EQ(devcoreImuSetConfig(&imus().handles[0], c), 1) << lastError();
    c.rate = 45;
    ASSERT_EQ(devcoreImuSetConfig(&imus().handles[1], c), 1) << lastError();
    EXPECT_EQ(imus().outputMode, DEVCORE_MODE_MIXED);
    for (auto& s : stations_) s->bus().clearFrames();
    EXPECT_EQ(devcoreImuStart(nullptr), 0);
    EXPECT_EQ(lastError(), "Mixed output mode not supported for start");
    for (auto& s : stations_) EXPECT_TRUE(s->bus().frames().empty());
}

// The bytes go out through the joystick class, so the IMU record needs a joystick handle first.
// With the length still 0 the call succeeds without a frame; with a length of 2 a single register
// write carries them, and the pending mark is down afterwards.
TEST_F(AcquisitionPty, AuxBytesReachRegister167AndALengthOfZeroSendsNothing) {
    DeviceRecord* r = imu(0);
    devcoreAddHandle(&devcoreClass(CLASS_JOYSTICKS), nullptr, r, DEVCORE_TYPE_JOYSTICK, 0, 0);
    sim::PtyStation& s = *stations_.back();
    const uint8_t aux[40] = {0x5A, 0x11};
    s.bus().clearFrames();
    EXPECT_EQ(devcoreWriteAux(nullptr, aux), 1) << lastError();
    EXPECT_TRUE(s.bus().frames().empty());
    r->joystick.auxLength = 2;
    EXPECT_EQ(devcoreWriteAux(nullptr, aux), 1) << lastError();
    EXPECT_EQ(s.bus().registers(0)[167], 0x5A);
    EXPECT_EQ(registerWrites(s, 167), 1);
    EXPECT_EQ(r->auxPending, 0);
}

// The button is inverted: CTS set reads as 0, CTS clear as 1. Going on, off and on again shows
// that each read takes the line afresh and keeps no earlier press.
TEST_F(AcquisitionPty, AButtonBoardReadsItsButtonFromCts) {
    sim::PtyStation& s = station(0);
    s.bus().addDevice(dctest::device(0));
    DeviceRecord* r = record(0, 0, DEVCORE_TYPE_IMU);
    r->stationType = 61;
    r->joystick.inputWord = 1;
    devcoreAddHandle(&devcoreClass(CLASS_JOYSTICKS), nullptr, r, DEVCORE_TYPE_JOYSTICK, 0, 0);
    for (bool cts : {true, false, true}) {
        s.bus().setDeviceLines(cts ? TIOCM_CTS : 0);
        JoystickData out{};
        JoystickData* places[1] = {&out};
        ASSERT_EQ(devcoreJoystickRead(nullptr, places), 1) << lastError();
        EXPECT_EQ(out.buttons, cts ? 0 : 1) << "pressed while the line is clear";
    }
    EXPECT_TRUE(s.bus().frames().empty()) << "read from the line alone";
}

// The configuration is written with a null handle and read back through the hub's own. Register 13
// gets its 210 from the set-up call, since the caller's structure is given only the chirp bytes
// and the volume.
TEST_F(AcquisitionPty, AHubConfigurationReachesRegisters11To14) {
    sim::PtyStation& s = station(0);
    s.bus().addDevice(sim::hubDevice(0));
    DeviceRecord* hub = record(0, 0, DEVCORE_TYPE_HUB);
    ClassList& hubs = devcoreClass(CLASS_HUBS);
    devcoreAddToClass(&hubs, hub);
    devcoreAddHandle(&hubs, nullptr, hub, DEVCORE_TYPE_HUB, 0, 0);
    HubConfig c{};
    c.chirp[0] = 0x04;
    c.chirp[1] = 0xC2;
    c.volume = 3;
    ASSERT_EQ(devcoreHubSetConfig(nullptr, c), 1) << lastError();
    const auto regs = s.bus().registers(0);
    EXPECT_EQ(regs[11], 0x04);
    EXPECT_EQ(regs[12], 0xC2);
    EXPECT_EQ(regs[13], 210) << "the beacon timer";
    EXPECT_EQ(regs[14], 3);
    HubConfig back{};
    ASSERT_EQ(devcoreHubGetConfig(&hubs.handles[0], back), 1) << lastError();
    EXPECT_EQ(back.chirp[0], 0x04);
    EXPECT_EQ(back.chirp[1], 0xC2);
    EXPECT_EQ(back.volume, 3);
}

TEST_F(AcquisitionPty, AUrmStartSelectsItsBeaconFirstOrAfterByTheHubFlag) {
    sim::PtyStation& s = station(0);
    sim::StationDeviceConfig hubConfig = sim::hubDevice(0);
    hubConfig.registers.push_back({8, 0x01});  // newer beacons present
    s.bus().addDevice(hubConfig);
    sim::StationDeviceConfig urmConfig = dctest::device(1, DEVCORE_TYPE_URM);
    urmConfig.acquisition = true;
    s.bus().addDevice(urmConfig);
    DeviceRecord* hub = record(0, 0, DEVCORE_TYPE_HUB);
    hub->build = 80;
    devcoreAddToClass(&devcoreClass(CLASS_HUBS), hub);
    ASSERT_EQ(devcoreSetupHub(hub), 1) << lastError();  // no receiver: absolute beacon IDs
    DeviceRecord* urm = record(0, 1, DEVCORE_TYPE_URM);
    const uint16_t urmItems[] = {550, 551, 297};
    ASSERT_EQ(devcoreSetupMap(urm, MAP_URM, urmItems, 3), 1);
    ClassList& urms = devcoreClass(CLASS_URMS);
    devcoreAddToClass(&urms, urm);
    devcoreAddHandle(&urms, nullptr, urm, DEVCORE_TYPE_URM, 0, 0);
    devcoreSummariseModes(&urms);
    // The order in which the hub's selection and the URM's start reached the line.
    auto order = [&] {
        std::string seen;
        // The hub's selection and the URM's start both use command 15, so the address in the high
        // four bits tells them apart: 0 is the hub, anything else the URM.
        for (const auto& f : s.bus().frames())
            if (f.bytes[0] == 0xA5 && (f.bytes[1] & 0x0F) == 15)
                seen += (f.bytes[1] >> 4) == 0 ? "hub " : "urm ";
        return seen;
    };
    for (int after : {0, 1}) {
        // The flag stays set once raised, so the case without it has to run first.
        if (after) devcoreClass(CLASS_HUBS).flags |= 0x80;
        s.bus().clearFrames();
        ASSERT_EQ(devcoreUrmStart(nullptr, 10111), 1) << lastError();
        EXPECT_EQ(order(), after ? "urm hub " : "hub urm ");
        UrmData out{};
        UrmData* places[1] = {&out};
        int result = DEV_PENDING;
        const double end = timeutilNow() + 1.0;
        while (result == DEV_PENDING && timeutilNow() < end) result = devcoreUrmRead(nullptr, places);
        EXPECT_EQ(result, 1) << lastError();
    }
    const auto selections = s.bus().selections(0);
    // One selection per start is expected. Comparing the two shows that the flag changes only the
    // order on the line, not the beacon chosen.
    ASSERT_EQ(selections.size(), 2u);
    EXPECT_EQ(selections[0], selections[1]) << "the same beacon both times";
    EXPECT_NE(selections[0], Bytes(3, 0)) << "beacon 11 of the hub selected";
}

// Three answers are tried on a build 90 camera. A status of 150 is reported as it is and leaves
// the read pending; 17 reaches the caller as 0 and ends the read; 3 is passed through and ends it
// too.
TEST_F(AcquisitionPty, ACameraIsBusyInsideItsTimeOutKeepsWorkingStatusPendingAndReadsOldCode17AsFinal) {
    sim::PtyStation& s = station(0);
    sim::StationDeviceConfig c = sim::cameraDevice(1, 99);
    c.build = 90;
    s.bus().addDevice(c);
    DeviceRecord* cam = record(0, 1, DEVCORE_TYPE_CAMERA);
    cam->build = 90;
    ASSERT_EQ(devcoreSetupCamera(cam, nullptr, nullptr, 0), 1) << lastError();
    ClassList& cameras = devcoreClass(CLASS_CAMERAS);
    devcoreAddToClass(&cameras, cam);
    DeviceHandle* h = devcoreAddHandle(&cameras, nullptr, cam, DEVCORE_TYPE_CAMERA, 0, 0);
    const uint16_t track[5] = {100, 120, 40, 20, 7};
    // Reads until the result is not 98; the result.
    auto readFinal = [&](CameraData& data) {
        int result = DEV_PENDING;
        const double end = timeutilNow() + 1.0;
        while (result == DEV_PENDING && timeutilNow() < end) {
            result = devcoreCameraRead(h, data);
            if (result == DEV_PENDING) timeutilSleep(0.001);
        }
        return result;
    };
    struct Case {
        int status;  // what the camera answers
        int reads;   // what the caller sees
        int stillPending;
    } cases[] = {{150, 150, 1}, {17, 0, 0}, {3, 3, 0}};
    for (const Case& k : cases) {
        s.bus().withCamera(0, [&](sim::SimCamera& camera) { camera.faults().errorFor[20] = k.status; });
        // A start inside the time-out of the one before returns pending, so each case waits it
        // out. After the 150 case the read is still pending and the next start succeeds all the
        // same: the time-out decides, not the pending mark.
        timeutilSleep(cam->replyTimeout + 0.01);  // past the last start's time-out
        ASSERT_EQ(devcoreCameraStart(h, 0, 10, 5, track), 1) << k.status << " " << lastError();
        const size_t sent = s.bus().frames().size();
        EXPECT_EQ(devcoreCameraStart(h, 0, 10, 5, track), DEV_PENDING) << "inside its time-out";
        EXPECT_EQ(s.bus().frames().size(), sent) << "and nothing sent";
        CameraData data{};
        // No case expects -1, so a read that succeeded without writing the status would be caught.
        data.status = -1;
        ASSERT_EQ(readFinal(data), 1) << k.status << " " << lastError();
        EXPECT_EQ(data.status, k.reads) << k.status;
        EXPECT_EQ(cam->push.readPending, k.stillPending) << k.status;
        // Once a final status has been taken, the read is used up, and a further one is an error
        // and not another pending result.
        if (!k.stillPending) {
            CameraData again{};
            EXPECT_EQ(devcoreCameraRead(h, again), 0);
            EXPECT_EQ(lastError(), "No read pending for CAM1-1");
        }
    }
}

}  // namespace

namespace {

// The camera reports 150 while it works for 0.3 s, then gives the queued measurement: status 0, 4
// targets, gain 1250, shutter 9000. One start must carry the caller through all of it, with the
// read kept pending until the final status.
TEST_F(AcquisitionPty, ACameraMeasurementIsPendingThenWorkingThenFinalWithItsValues) {
    sim::PtyStation& s = station(0);
    s.bus().addDevice(sim::cameraDevice(1, 103));
    DeviceRecord* cam = record(0, 1, DEVCORE_TYPE_CAMERA);
    cam->build = 103;
    ASSERT_EQ(devcoreSetupCamera(cam, nullptr, nullptr, 0), 1) << lastError();
    ClassList& cameras = devcoreClass(CLASS_CAMERAS);
    devcoreAddToClass(&cameras, cam);
    DeviceHandle* h = devcoreAddHandle(&cameras, nullptr, cam, DEVCORE_TYPE_CAMERA, 0, 0);
    s.bus().withCamera(0, [](sim::SimCamera& c) {
        c.setWorkingTime(0.3, 0.05, 150);
        c.queueMeasurement({{0, 4, 0, 1250, 9000}});
    });
    // The first answer a little late, so that the read before it is surely early.
    s.bus().updateFaults(0, [](sim::StationFaults& f) { f.replyDelayUs = 20000; });
    const uint16_t target[1] = {3};
    const double started = timeutilNow();
    ASSERT_EQ(devcoreCameraStart(h, 1, 10, 1, target), 1) << lastError();
    CameraData data{};
    EXPECT_EQ(devcoreCameraRead(h, data), DEV_PENDING) << "inside its time-out, nothing yet";
    int working = 0, result = DEV_PENDING;
    const double end = started + 2.0;
    // The loop goes on through pending results and working statuses above 99, and leaves on a
    // final status or a failed read. If time ran out while the camera was still working, the
    // result would be 1 but the status check below would fail.
    while (timeutilNow() < end) {
        result = devcoreCameraRead(h, data);
        if (result == 1 && data.status > 99) {
            EXPECT_EQ(data.status, 150);
            EXPECT_EQ(cam->push.readPending, 1) << "a working status keeps the read pending";
            ++working;
        } else if (result != DEV_PENDING) {
            break;
        }
        timeutilSleep(0.001);
    }
    ASSERT_EQ(result, 1) << lastError();
    // The final answer may not come before the working time is over. Three working reads are a low
    // bar, so that a loaded machine can still meet it.
    EXPECT_GE(timeutilNow() - started, 0.3);
    EXPECT_GE(working, 3);
    EXPECT_EQ(data.status, 0);
    EXPECT_EQ(data.targets, 4);
    EXPECT_EQ(data.gain, 1250);
    EXPECT_EQ(data.shutter, 9000);
    EXPECT_EQ(cam->push.readPending, 0);
    EXPECT_EQ(devcoreCameraRead(h, data), 0);
    EXPECT_EQ(lastError(), "No read pending for CAM1-1");
}

}  // namespace
