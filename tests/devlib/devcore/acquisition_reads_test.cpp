// Starts and reads of IMUs, polled and pushed, against simulated IMUs on in-process lines and
// the test clock: the retry of a silent IMU, asynchronous push with its keep-alives and
// watchdog, synchronous push at the trigger edge, aux data, the camera start and bad handles.
#include <sys/ioctl.h>

#include <algorithm>
#include <cstring>
#include <string>
#include <vector>

#include "tests/devlib/devcore/devcorerig.h"

namespace dctest {
namespace {

// Puts simulated devices on in-process ports and builds their records by hand, without opening a
// port. The helpers imu and asyncImu leave a polled or a pushing IMU ready to start; a test then
// calls start and read in that order, often changing the device's faults in between. Results are
// judged by the return value (1 for done, DEV_PENDING, 0 for an error explained by lastError), by
// the record's state and by the frames logged on the bus. The simulated device and its record must
// agree on the read period unit, which imu takes from the scenario.
class AcquisitionReads : public DevcoreRig {
  protected:
    void SetUp() override {
        DevcoreRig::SetUp();
        // The class lists must be ready before a helper or test adds a device or handle to them.
        devcoreInitClassLists();
    }
    // An IMU on its own port set up as detection leaves it (polled, the scenario's items).
    DeviceRecord* imu(int portIndex, const sim::ImuScenario& scenario = {}) {
        // The device goes on the bus before the set-up, which may need its answers.
        station(portIndex).bus.addDevice(acquiringImu(scenario));
        DeviceRecord* r = record(portIndex, 0, DEVCORE_TYPE_IMU);
        // EXPECT and not ASSERT, since an ASSERT returns without a value and so cannot stand in a
        // function that returns one.
        EXPECT_EQ(setUpImu(r, scenario.readPeriodUnit), 1) << lastError();
        return r;
    }
    // Such an IMU on port 0 configured for the asynchronous push at 100 Hz, its time-stamp
    // counter ticking 0.01 s a sample.
    DeviceRecord* asyncImu(sim::ImuScenario scenario = {}) {
        // The scenario is a copy, so a caller's faults and pauses are kept, but a tick count it
        // set is overwritten.
        scenario.ticksPerSample = 1000;  // 0.01 s at 10 us a tick
        DeviceRecord* r = imu(0, scenario);
        ImuConfig c = imuConfig(2, 100);
        // Sets the mode only; the IMU begins to push when the test calls devcoreImuStart.
        EXPECT_EQ(devcoreImuSetConfig(nullptr, c), 1) << lastError();
        return r;
    }
};

TEST_F(AcquisitionReads, PolledImusOnTwoPortsDeliverScaledSamples) {
    imu(0);
    imu(1);
    ASSERT_EQ(devcoreImuStart(nullptr), 1) << lastError();
    ImuData out[2] = {};
    ASSERT_EQ(readImus(out, 2), 1) << lastError();
    for (const ImuData& d : out) {
        EXPECT_EQ(d.words[0], 100 * 16) << "summed over 16 readings";
        EXPECT_EQ(d.words[6], 1600) << "excess code undone";
        // Bit 0 stands for item 529, so 535 to 537 are bits 6 to 8, or 0x01C0, and the mask
        // expected is 0x023F.
        EXPECT_EQ(d.itemMask, 0x03FF & ~0x01C0) << "no 535..537 in the first samples";
    }
    // The read above used up the pending request, so another without a new start is refused.
    EXPECT_EQ(devcoreImuRead(nullptr, nullptr), 0);
    EXPECT_EQ(lastError(), "No read pending for IMUs");
}

// One IMU's failure must not spoil the shared read: it still returns 1, with the good IMU's data
// filled in and the silent one's place left alone.
TEST_F(AcquisitionReads, ASilentImuIsAskedAgainThenGivenUpWhileTheOtherCompletes) {
    imu(0);
    DeviceRecord* quiet = imu(1);
    ASSERT_EQ(devcoreImuStart(nullptr), 1) << lastError();
    Station& s = *stations_.back();
    // Silenced after the start has succeeded, so that it is the read that runs into the time-outs.
    // The last station made is the one on port 1.
    s.bus.updateFaults(0, [](sim::StationFaults& f) { f.silent = true; });
    s.bus.clearFrames();
    // Compared as a difference, since the set-up may have counted failures already. However often
    // the IMU is asked again, giving up counts once.
    const int missed = quiet->failures;
    ImuData out[2] = {};
    // A marker no sample would produce here; if it survives, nothing was written to the second
    // place.
    out[1].words[0] = 7;
    ASSERT_EQ(readImus(out, 2), 1) << lastError();
    EXPECT_EQ(out[0].words[0], 1600);
    EXPECT_EQ(out[1].words[0], 7) << "nothing decoded for the silent IMU";
    int reads = 0;
    // On a direct line a command is three bytes long, with the command code in the low half of the
    // second; 6 is the read.
    for (const auto& f : frames(s))
        if (f.bytes.size() == 3 && (f.bytes[1] & 0x0F) == 6) ++reads;
    // Asked again after its first time-out; given up at the first time-out that ends 0.04 s
    // or more after the start (the third with a 0.015 s reply time-out).
    EXPECT_GE(reads, 2);
    EXPECT_LE(reads, 3);
    EXPECT_EQ(quiet->failures - missed, 1);
}

TEST_F(AcquisitionReads, AsynchronousPushDeliversRisingTimeStampsAndCountsADrop) {
    sim::ImuScenario scenario;
    scenario.ticksPerSample = 556;  // 1/180 s at 10 us a tick
    scenario.dropEvery = 5;
    imu(0, scenario);
    ImuConfig c = imuConfig(2, 180);
    ASSERT_EQ(devcoreImuSetConfig(nullptr, c), 1) << lastError();
    ASSERT_EQ(devcoreImuStart(nullptr), 1) << lastError();
    // Below any time stamp, so that a first stamp of 0 still counts as rising.
    double last = -1;
    // With one reply in five dropped, eight delivered samples must span at least one gap. The
    // reads carry on over it and the loss shows only in the failure count.
    for (int i = 0; i < 8; ++i) {
        ImuData out{};
        ASSERT_EQ(readImus(&out, 1), 1) << i << lastError();
        EXPECT_GT(out.timeStamp, last);
        last = out.timeStamp;
    }
    DeviceRecord* r = devcoreClass(CLASS_IMUS).devices[0];
    EXPECT_GE(r->failures, 1) << "the dropped reply counts as missed";
}

// Calls start after each read, as a running program would. Those repeated calls matter: a test
// further down that only reads lets the IMU fall quiet.
TEST_F(AcquisitionReads, KeepAlivesGoOutAfterAQuarterSecondAndTheWatchdogBoundsTheDrain) {
    DeviceRecord* r = imu(0);
    ImuConfig c = imuConfig(2, 100);
    ASSERT_EQ(devcoreImuSetConfig(nullptr, c), 1) << lastError();
    ASSERT_TRUE(r->acq.acknowledge) << "an IMU in mode 2 acknowledges " << r->modeWord << " "
                                    << int(r->acq.control) << " " << r->frame.type;
    ASSERT_EQ(devcoreImuStart(nullptr), 1) << lastError();
    Station& s = *stations_.back();
    s.bus.clearFrames();
    // Taken after the start has returned, so the first keep-alive must lie a full quarter second
    // beyond it.
    const double started = now();
    // Forty samples at 100 Hz last about 0.4 s, enough for a keep-alive to fall due. Command 14
    // marks it in the log.
    for (int i = 0; i < 40; ++i) {
        ImuData out{};
        readImus(&out, 1);
        ASSERT_EQ(devcoreImuStart(nullptr), 1) << lastError();
    }
    std::vector<double> keepAlives;
    for (const auto& f : frames(s))
        if (f.bytes.size() == 3 && (f.bytes[1] & 0x0F) == 14) keepAlives.push_back(f.time);
    ASSERT_FALSE(keepAlives.empty());
    EXPECT_GT(keepAlives[0] - started, 0.25);
    for (size_t i = 1; i < keepAlives.size(); ++i) EXPECT_GT(keepAlives[i] - keepAlives[i - 1], 0.25);
    EXPECT_TRUE(s.bus.pushing(0)) << "kept alive past the device's second";
}

TEST_F(AcquisitionReads, SynchronousPushStartsEachCycleAtTheTriggerEdge) {
    imu(0);
    ImuConfig c = imuConfig(3, 60);
    ASSERT_EQ(devcoreImuSetConfig(nullptr, c), 1) << lastError();
    DeviceRecord* r = devcoreClass(CLASS_IMUS).devices[0];
    ASSERT_EQ(r->acq.readCount, 3);
    Station& s = *stations_.back();
    for (int cycle = 0; cycle < 2; ++cycle) {
        s.bus.clearFrames();
        // The helper makes its own fatal checks, which would end just the helper; the macro makes
        // them end this test too.
        ASSERT_NO_FATAL_FAILURE(dctest::readThreeSampleCycle(cycle));
        int starts = 0;
        for (const auto& f : frames(s))
            if (f.bytes.size() == 3 && (f.bytes[1] & 0x0F) == 5) ++starts;
        EXPECT_EQ(starts, 1) << "one start a cycle, none mid-cycle";
    }
    // RTS carries the trigger. One change to on is enough here; the edges are not counted against
    // the cycles.
    bool rose = false;
    for (const auto& change : s.bus.lineLog())
        if (change.line == "RTS" && change.on) rose = true;
    EXPECT_TRUE(rose);
}

// Called without a handle, the write goes to the devices in the joystick class, so the IMU is
// given a joystick handle first.
TEST_F(AcquisitionReads, AuxBytesGoToRegister167AndALengthOfZeroSendsNothing) {
    DeviceRecord* r = imu(0);
    devcoreAddHandle(&devcoreClass(CLASS_JOYSTICKS), nullptr, r, DEVCORE_TYPE_JOYSTICK, 0, 0);
    Station& s = *stations_.back();
    const uint8_t aux[40] = {0x5A};
    s.bus.clearFrames();
    // The length is still zero, which counts as success although no frame is sent.
    EXPECT_EQ(devcoreWriteAux(nullptr, aux), 1) << lastError();
    EXPECT_TRUE(frames(s).empty());
    r->joystick.auxLength = 300;  // more than the record holds: only its room is copied
    EXPECT_EQ(devcoreWriteAux(nullptr, aux), 1) << lastError();
    EXPECT_EQ(s.bus.registers(0)[167], 0x5A);
    // Nothing may stay marked as pending once the bytes have reached the register.
    EXPECT_EQ(r->auxPending, 0);
    EXPECT_EQ(devcoreWriteAux(&devcoreClass(CLASS_IMUS).handles[0], aux), 0);
    EXPECT_EQ(lastError(), "Can't write aux data with supplied handle");
}

// Each call gets an IMU handle where another kind belongs. It must return 0 with its own message,
// and the frame log must still be empty at the end.
TEST_F(AcquisitionReads, SlotsRefuseAnotherClassesHandleBeforeSendingAnything) {
    imu(0);
    Station& s = *stations_.back();
    DeviceHandle* imuHandle = &devcoreClass(CLASS_IMUS).handles[0];
    s.bus.clearFrames();
    UrmData* urm[1] = {};
    VsdpData* vsdp[1] = {};
    CameraData camera{};
    EXPECT_EQ(devcoreUrmRead(imuHandle, urm), 0);
    EXPECT_EQ(lastError(), "Can't read URM with supplied handle");
    EXPECT_EQ(devcoreUrmStart(imuHandle, 0), 0);
    EXPECT_EQ(lastError(), "Can't start URM with supplied handle");
    EXPECT_EQ(devcoreCameraRead(imuHandle, camera), 0);
    // Finding the text at position 0 tests for a prefix; whatever follows it in the message is
    // left open.
    EXPECT_EQ(lastError().rfind("Can't read camera with supplied handle", 0), 0u);
    EXPECT_EQ(devcoreCameraStart(imuHandle, 1, 10, 0, nullptr), 0);
    EXPECT_EQ(lastError().rfind("Can't start camera with supplied handle", 0), 0u);
    // Unlike the others, this call reports that there are no such IMUs and says nothing about the
    // handle.
    EXPECT_EQ(devcoreVsdpRead(imuHandle, vsdp), 0);
    EXPECT_EQ(lastError(), "No VSDP IMUs available");
    EXPECT_TRUE(frames(s).empty());
}

TEST_F(AcquisitionReads, AnAllUrmsReadGoesOnAfterAPartialDecode) {
    DeviceRecord* urms[2];
    for (int port = 0; port < 2; ++port) {
        Station& s = station(port);
        // The raw counts are 2500 and 5000, which must come out as 0.001 s and 0.002 s, or 0.4
        // microseconds a count. Different values show up a result stored in the wrong place.
        s.bus.addDevice(acquiringUrm(static_cast<uint16_t>(2500 * (port + 1))));
        // A delay of 8 ms on the second port makes sure that the first read finds one URM finished
        // and the other not.
        if (port == 1) s.bus.updateFaults(0, [](sim::StationFaults& f) { f.replyDelayUs = 8000; });
        DeviceRecord* r = record(port, 0, DEVCORE_TYPE_URM);
        ASSERT_EQ(setUpUrm(r), 1);
        urms[port] = r;
    }
    ASSERT_EQ(devcoreUrmStart(nullptr, 0), 1) << lastError();
    UrmData out[2] = {};
    UrmData* places[2] = {&out[0], &out[1]};
    // Pending describes the read as a whole; the first URM's place is filled already, while the
    // second's is not yet valid.
    EXPECT_EQ(devcoreUrmRead(nullptr, places), DEV_PENDING) << lastError();
    EXPECT_NEAR(out[0].timeOfFlight, 0.001, 1e-9) << "the first URM decoded into its own record";
    EXPECT_EQ(out[1].valid, 0);
    int result = DEV_PENDING;
    // Gives the late reply up to 0.1 s in steps of 1 ms. The same places are passed again, so the
    // first result stays where it was.
    for (int i = 0; i < 100 && result == DEV_PENDING; ++i) {
        wait(0.001);
        result = devcoreUrmRead(nullptr, places);
    }
    EXPECT_EQ(result, 1) << lastError();
    EXPECT_NEAR(out[1].timeOfFlight, 0.002, 1e-9) << "the second into its own, not the first's";
    EXPECT_EQ(out[1].quality, 255);
    // Both the record's and the class's pending marks must be gone once the last URM is decoded.
    EXPECT_EQ(urms[0]->push.readPending, 0);
    EXPECT_EQ(devcoreClass(CLASS_URMS).readPending, 0);
    int otherMode = 2;
    // Sets a mode the URM start does not accept, to show that it is refused by number before any
    // start.
    devcoreClass(CLASS_URMS).outputMode = otherMode;
    EXPECT_EQ(devcoreUrmStart(nullptr, 0), 0);
    EXPECT_EQ(lastError(), "Illegal mode 2");
}

TEST_F(AcquisitionReads, ACameraStartIsBusyInsideItsTimeOutAndRefusesTooManyWords) {
    station(0).bus.addDevice(device(1, DEVCORE_TYPE_CAMERA));
    DeviceRecord* cam = record(0, 1, DEVCORE_TYPE_CAMERA);
    cam->build = 90;
    const uint16_t camItems[] = {609, 866, 867, 612, 613};
    ASSERT_EQ(devcoreSetupMap(cam, MAP_CAMERA, camItems, 5), 1);
    cam->modeWord = 2;
    devcoreAddToClass(&devcoreClass(CLASS_CAMERAS), cam);
    DeviceHandle* h = devcoreAddHandle(&devcoreClass(CLASS_CAMERAS), nullptr, cam, DEVCORE_TYPE_CAMERA, 0, 0);
    uint16_t words[18] = {};
    // Eighteen words are too many, so the start fails before the camera counts as busy.
    EXPECT_EQ(devcoreCameraStart(h, 1, 10, 18, words), 0);
    EXPECT_EQ(lastError(), "Can't start CAM1-1 - too many parameters");
    // Imitates a start that has just been sent: a reply is armed, sending ended now and the answer
    // may take 0.2 s. Until then a further start returns DEV_PENDING.
    devcoreArmPushedReply(cam);
    cam->sendEnd = now();
    cam->replyTimeout = 0.2;
    EXPECT_EQ(devcoreCameraStart(h, 1, 10, 0, words), DEV_PENDING);
    // Different arguments give the same answer, because the busy test comes first.
    EXPECT_EQ(devcoreCameraStart(h, 0, 10, 2, words), DEV_PENDING) << "busy before any check";
}

TEST_F(AcquisitionReads, ACameraReadKeepsAWorkingStatusPendingAndMapsOldErrorCodesToFinal) {
    station(0).bus.addDevice(device(1, DEVCORE_TYPE_CAMERA));
    DeviceRecord* cam = record(0, 1, DEVCORE_TYPE_CAMERA);
    cam->build = 90;
    const uint16_t camItems[] = {609, 866, 867, 612, 613};
    ASSERT_EQ(devcoreSetupMap(cam, MAP_CAMERA, camItems, 5), 1);
    cam->modeWord = 2;
    devcoreAddToClass(&devcoreClass(CLASS_CAMERAS), cam);
    DeviceHandle* h = devcoreAddHandle(&devcoreClass(CLASS_CAMERAS), nullptr, cam, DEVCORE_TYPE_CAMERA, 0, 0);
    // Status 150 means still working: the caller sees it and the read stays pending. Status 17 is
    // final and reaches the caller as 0, while 3 is final and passed on unchanged. The call itself
    // returns 1 in each case.
    struct Case {
        uint16_t status;
        int result;
        int reads;  // the status the caller sees
        int stillPending;
    } cases[] = {{150, 1, 150, 1}, {17, 1, 0, 0}, {3, 1, 3, 0}};
    for (const Case& c : cases) {
        // Builds a finished reply straight in the record, with no bus traffic. The read pending
        // mark has to be set afresh, since a final status clears it.
        devcoreArmPushedReply(cam);
        PushedReply& reply = devcoreActiveReply(*cam);
        std::memset(reply.data, 0, sizeof reply.data);
        // The status goes in low byte first, so 150 is the bytes 0x96 and 0x00.
        reply.data[0] = static_cast<uint8_t>(c.status);
        reply.data[1] = static_cast<uint8_t>(c.status >> 8);
        reply.state = READ_COMPLETE;
        CameraData data{};
        EXPECT_EQ(devcoreCameraRead(h, data), c.result) << c.status << lastError();
        EXPECT_EQ(data.status, c.reads) << c.status;
        EXPECT_EQ(cam->push.readPending, c.stillPending) << c.status;
    }
    // The last case was final, so the reply is idle again and the next read has nothing to wait
    // for.
    EXPECT_EQ(devcoreActiveReply(*cam).state, READ_IDLE);
    CameraData data{};
    EXPECT_EQ(devcoreCameraRead(h, data), 0);
    EXPECT_EQ(lastError(), "No read pending for CAM1-1");
}

TEST_F(AcquisitionReads, AButtonBoardOnCtsReadsPressedWhileTheLineIsClear) {
    Station& s = station(0);
    s.bus.addDevice(device(0));
    DeviceRecord* r = record(0, 0, DEVCORE_TYPE_IMU);
    // The station type and input word are set by hand to make the record a button board.
    r->stationType = 60;
    r->joystick.inputWord = 1;
    devcoreAddHandle(&devcoreClass(CLASS_JOYSTICKS), nullptr, r, DEVCORE_TYPE_JOYSTICK, 0, 0);
    for (bool cts : {true, false}) {
        // CTS on must read as no button and CTS off as button 1, so the line works inverted.
        s.bus.setDeviceLines(cts ? TIOCM_CTS : 0);
        JoystickData out{};
        // A marker that the read must overwrite with 0, as the board has no axis to report.
        out.axis1 = 9;
        JoystickData* places[1] = {&out};
        ASSERT_EQ(devcoreJoystickRead(nullptr, places), 1) << lastError();
        EXPECT_EQ(out.buttons, cts ? 0 : 1);
        EXPECT_EQ(out.axis1, 0);
    }
    EXPECT_EQ(devcoreJoystickRead(&devcoreClass(CLASS_IMUS).handles[0], nullptr), 0);
}

// No start is repeated in the loop, so no keep-alive goes out. The IMU stops after about 1 s, the
// next window of a second then brings no replies, and the read fails at about 2 s.
TEST_F(AcquisitionReads, WithoutKeepAlivesTheImuFallsQuietAndTheLinkCheckEndsTheReads) {
    DeviceRecord* r = asyncImu();
    ASSERT_TRUE(r->acq.acknowledge);
    ASSERT_EQ(devcoreImuStart(nullptr), 1) << lastError();
    Station& s = *stations_.back();
    const double started = now();
    double lastSample = -1;
    int result = DEV_PENDING;
    // The 3 s limit just keeps the loop from running on if the reads never fail; the checks below
    // would then report it.
    while (now() - started < 3.0) {
        ImuData out{};
        ImuData* places[1] = {&out};
        // Calls the driver directly, so a pending result comes back at once and wait moves the
        // clock on.
        result = devcoreImuRead(nullptr, places);
        if (result == 1) lastSample = now() - started;
        if (result != 1 && result != DEV_PENDING) break;
        wait(0.002);
    }
    EXPECT_EQ(result, 0) << "the reads end";
    EXPECT_EQ(lastError(), "Device communication error for " + std::string(r->name));
    EXPECT_NEAR(lastSample, 1.0, 0.05) << "the device's second after its start";
    EXPECT_GT(now() - started, 1.9) << "noticed when a window of a second has lost its replies";
    EXPECT_LT(now() - started, 2.2);
    EXPECT_FALSE(s.bus.pushing(0));
}

TEST_F(AcquisitionReads, AStartToAnImuThatPushesAlreadyIsAnsweredByItsSamples) {
    DeviceRecord* r = asyncImu();
    // The IMU takes a start whose echo is lost, and pushes; it takes the next start for a
    // keep-alive and does not echo it.
    Station& s = *stations_.back();
    // The first reply is the echo of the start. The IMU has taken the start all the same and is
    // pushing, which the driver does not know.
    s.bus.updateFaults(0, [](sim::StationFaults& f) { f.dropReply = 1; });
    devcoreImuStart(nullptr);
    ASSERT_EQ(r->pushed[0].state, READ_NO_START_ANSWER);
    ASSERT_TRUE(s.bus.pushing(0));
    // At 100 Hz this lets about ten samples arrive before the second start.
    wait(0.1);
    // With no echo to come, the samples themselves must serve as the answer, leaving no error text
    // behind.
    EXPECT_EQ(devcoreImuStart(nullptr), 1) << lastError();
    EXPECT_EQ(lastError(), "");
    EXPECT_EQ(r->pushed[0].state, READ_WAITING) << "armed";
    ImuData out{};
    EXPECT_EQ(readImus(&out, 1), 1) << lastError();
    EXPECT_EQ(out.words[0], 1600);
}

TEST_F(AcquisitionReads, AStartIsNotAnsweredByWhatTheImuPushedBeforeItFellSilent) {
    DeviceRecord* r = asyncImu();
    ASSERT_EQ(devcoreImuStart(nullptr), 1) << lastError();
    Station& s = *stations_.back();
    wait(0.1);
    // Brings the line up to the present before the IMU is silenced, so that the samples of the
    // last 0.1 s have been sent and are old when the next start goes out.
    s.line->catchUp(platform::monotonicSeconds());
    s.bus.updateFaults(0, [](sim::StationFaults& f) { f.silent = true; });
    r->pushed[0].state = READ_ARMED;  // as the end of a recovery leaves it
    // Those old samples must not pass for an answer, so the start has to end without one.
    devcoreImuStart(nullptr);
    EXPECT_EQ(r->pushed[0].state, READ_NO_START_ANSWER);
}

TEST_F(AcquisitionReads, AStartNothingAnswersGivesUpAtItsTimeOut) {
    sim::ImuScenario scenario;
    // With -1 the IMU leaves both starts of this test unanswered.
    scenario.unansweredStarts = -1;
    DeviceRecord* r = asyncImu(scenario);
    for (int start = 1; start <= 2; ++start) {
        SCOPED_TRACE(start);  // the second on the port the first left in queued mode
        const double sent = now();
        devcoreImuStart(nullptr);
        // The start must give up within 50 ms on the test clock and not go on waiting for samples.
        EXPECT_LT(now() - sent, 0.05);
        EXPECT_EQ(r->pushed[0].state, READ_NO_START_ANSWER);
        EXPECT_EQ(lastError().rfind("Reply timed out for IMU1-0 (4", 0), 0u) << lastError();
    }
}

// Twenty samples take 0.2 s and the pause 0.3 s, so of the 0.8 s about 0.5 s are spent pushing,
// which gives some 50 samples; 40 are asked for.
TEST_F(AcquisitionReads, APauseInThePushingHoldsTheReadsAndTheTimeStampsJumpOverIt) {
    sim::ImuScenario scenario;
    scenario.pauseAfter = 20;
    scenario.pauseSeconds = 0.3;
    asyncImu(scenario);
    ASSERT_EQ(devcoreImuStart(nullptr), 1) << lastError();
    std::vector<double> stamps, times;
    const double started = now();
    // Stays below the second after which an IMU without keep-alives stops, since this loop sends
    // no further start.
    while (now() - started < 0.8) {
        ImuData out{};
        ImuData* places[1] = {&out};
        const int result = devcoreImuRead(nullptr, places);
        // The pause may show as pending reads but must not be taken for a lost device.
        ASSERT_NE(result, 0) << lastError();
        if (result == 1) {
            stamps.push_back(out.timeStamp);
            times.push_back(now());
        }
        wait(0.002);
    }
    double widestStamp = 0, widestGap = 0;
    for (size_t i = 1; i < stamps.size(); ++i) {
        widestStamp = std::max(widestStamp, stamps[i] - stamps[i - 1]);
        widestGap = std::max(widestGap, times[i] - times[i - 1]);
    }
    // The widest step is the pause plus one sample period, 0.3 + 0.01 = 0.31 s, in the time stamps
    // as well as in the times of reading.
    EXPECT_NEAR(widestStamp, 0.31, 0.015) << "the counter ticked on through the pause";
    EXPECT_NEAR(widestGap, 0.31, 0.02) << "no sample read while it lasted";
    EXPECT_GE(stamps.size(), 40u) << "the replies went on after it";
}

}  // namespace
}  // namespace dctest
