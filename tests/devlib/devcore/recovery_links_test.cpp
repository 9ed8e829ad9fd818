// The link check after reads and starts: which lost devices enter the recovery and what the
// check returns, the loss of every IMU of a transmit-scheduled set-up, and a simulated IMU in
// mode 2 that falls silent and is brought back and restarted while a camera waits.
#include <string>
#include <vector>

#include "tests/devlib/devcore/devcorerig.h"

namespace dctest {
namespace {

// Runs devcoreCheckLinks on hand-built records whose counters say that every attempt failed, then
// runs the start and read calls against a simulated IMU that goes silent. The first group sets
// counters, read-state words and flags directly and looks at what one check makes of them. The
// second group lets the loss arise from a bus fault, so that the starts and reads themselves must
// take the device out and bring it back, and then reads the proof from the frames on the bus. Both
// groups work on the shared class lists, which must be initialised after every fresh start and
// before a record is added.
class RecoveryLinks : public DevcoreRig {
  protected:
    void SetUp() override {
        DevcoreRig::SetUp();
        // failing() adds its record to the IMU list, so the lists are set up here; a test that
        // calls startAfresh() has to repeat this itself.
        devcoreInitClassLists();
    }
    // A device of the IMU class on its own port whose last window lost every reply.
    DeviceRecord* failing(int portIndex, int type, int mode, int linkKind = 0) {
        station(portIndex).bus.addDevice(device(0));
        DeviceRecord* r = record(portIndex, 0, type, linkKind, linkKind ? 0x2222 : 0);
        // Whatever its type, the record goes into the IMU list, so the Corrin, VSDP and URM rows
        // are listed there too.
        devcoreAddToClass(&devcoreClass(CLASS_IMUS), r);
        r->modeWord = mode;
        // Any value but 0 would do: a later 0 then shows that the check wrote it.
        r->linkState = 80;
        loseWindow(r);
        return r;
    }
    static void loseWindow(DeviceRecord* r) {
        r->attempts = 100;
        r->failures = 100;
    }
    static int check(DeviceRecord* r) { return devcoreCheckLinks(&r, 1); }
};

TEST_F(RecoveryLinks, LostDevicesEnterTheRecoveryOrFailTheCheckByTheirKind) {
    struct Case {
        const char* what;
        int type;
        int mode;
        int linkKind;
        uint8_t control;
        // Independent of recovers: the linked IMU enters the recovery while the check still
        // returns 1, and the polled one fails the check without entering it.
        int result;
        bool recovers;
    } cases[] = {
        {"polled", DEVCORE_TYPE_IMU, DEVCORE_MODE_POLLED, 0, 0, 0, false},
        {"direct IMU in mode 2", DEVCORE_TYPE_IMU, DEVCORE_MODE_ASYNC_PUSH, 0, 0, 0, true},
        {"linked IMU in mode 2", DEVCORE_TYPE_IMU, DEVCORE_MODE_ASYNC_PUSH, DEVCORE_RADIO_2048, 0, 1, true},
        {"camera on the port", DEVCORE_TYPE_IMU, DEVCORE_MODE_ASYNC_PUSH, 0, 0x40, 0, false},
        {"camera bit in mode 3", DEVCORE_TYPE_IMU, DEVCORE_MODE_SYNC_PUSH, 0, 0x40, 0, true},
        {"Corrin tracker", DEVCORE_TYPE_CORRIN, DEVCORE_MODE_SYNC_PUSH, 0, 0, 0, true},
        {"VSDP 22", DEVCORE_TYPE_VSDP, DEVCORE_MODE_ASYNC_PUSH, 0, 0, 0, true},
        {"type 23", DEVCORE_TYPE_TAMBLIN, DEVCORE_MODE_ASYNC_PUSH, 0, 0, 0, true},
        {"URM", DEVCORE_TYPE_URM, DEVCORE_MODE_ASYNC_PUSH, 0, 0, 0, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        // Without a fresh start the previous row's record would still be on the port and in the
        // IMU list.
        startAfresh();
        devcoreInitClassLists();
        DeviceRecord* r = failing(0, c.type, c.mode, c.linkKind);
        r->acq.control = c.control;
        // Every field that entering the recovery resets starts out different from its expected
        // value, so an untouched field cannot pass for a reset one.
        r->pushed[0].state = READ_WAITING;
        r->pushed[1].state = READ_COMPLETE;
        r->recovery.step = 4;
        r->recovery.failedSteps = 2;
        r->push.readPending = 1;
        r->replyPending = 1;
        r->port->replyPending = 1;
        EXPECT_EQ(check(r), c.result);
        if (c.recovers) {
            // The two words get different states whatever they held before: the first is ready for
            // a ping to be sent, the second only marks the recovery as pending.
            EXPECT_EQ(r->pushed[0].state, READ_RECOVERY_READY);
            EXPECT_EQ(r->pushed[1].state, READ_RECOVERY_PENDING);
            EXPECT_EQ(r->linkState, 0);
            EXPECT_EQ(r->recovery.step, 0);
            EXPECT_EQ(r->recovery.failedSteps, 0);
            EXPECT_EQ(r->push.readPending, 0);
            EXPECT_EQ(r->replyPending, 0);
            EXPECT_EQ(r->port->replyPending, 0);
        } else {
            EXPECT_EQ(r->pushed[0].state, READ_WAITING) << "not taken out";
            EXPECT_EQ(r->recovery.step, 4);
        }
    }
}

TEST_F(RecoveryLinks, APassingDeviceKeepsItsStateAndTheCheckPasses) {
    DeviceRecord* r = failing(0, DEVCORE_TYPE_IMU, DEVCORE_MODE_ASYNC_PUSH);
    // Replaces the lost window that failing() set: 0 failures in 10 attempts.
    r->attempts = 10;
    r->failures = 0;
    r->pushed[0].state = READ_WAITING;
    EXPECT_EQ(check(r), 1);
    EXPECT_EQ(r->pushed[0].state, READ_WAITING);
}

TEST_F(RecoveryLinks, ASynchronousRadioDeviceOnASharedPortIsReArmedWithoutRecovery) {
    for (int kind : {DEVCORE_RADIO_2048, DEVCORE_RADIO_4096}) {
        SCOPED_TRACE(kind);
        startAfresh();
        devcoreInitClassLists();
        DeviceRecord* r = failing(0, DEVCORE_TYPE_IMU, DEVCORE_MODE_SYNC_PUSH, kind);
        r->port->shared = 1;
        r->pushed[0].state = READ_WAITING;
        r->pushed[1].state = READ_TIMED_OUT;
        EXPECT_EQ(check(r), 1) << "the result is unchanged";
        // Both words are armed again, the waiting one and the timed-out one alike, and the link
        // state still drops to 0 although the check returns 1.
        EXPECT_EQ(r->pushed[0].state, READ_ARMED);
        EXPECT_EQ(r->pushed[1].state, READ_ARMED);
        EXPECT_EQ(r->linkState, 0);
    }
}

TEST_F(RecoveryLinks, ASynchronousDeviceEnteringRecoveryTurnsOffThePsecAcknowledgementsOfItsPort) {
    DeviceRecord* r = failing(0, DEVCORE_TYPE_IMU, DEVCORE_MODE_SYNC_PUSH);
    DeviceRecord* psec = record(0, 2, DEVCORE_TYPE_PSEC);
    // Two bits are set to show that only one goes: 0x03 without 0x02 leaves 0x01.
    psec->psecControl = 0x03;
    devcoreAddToClass(&devcoreClass(CLASS_PSECS), psec);
    EXPECT_EQ(check(r), 0);
    EXPECT_EQ(psec->psecControl, 0x01);
}

TEST_F(RecoveryLinks, LosingEveryImuOfATransmitScheduledSetUpEndsPushModeOnce) {
    DeviceRecord* a = failing(0, DEVCORE_TYPE_IMU, DEVCORE_MODE_ASYNC_PUSH);
    DeviceRecord* b = failing(1, DEVCORE_TYPE_IMU, DEVCORE_MODE_ASYNC_PUSH);
    // This flag makes the difference: without it a lost direct IMU in mode 2 is taken out by
    // itself, as the table above expects; with it the outcome depends on the other IMUs as well.
    devcoreClass(CLASS_IMUS).flags |= DEVCORE_IMUS_PUSH_RECEIVERS;
    DeviceRecord* both[] = {a, b};
    // Puts all four words back to waiting, so that a cancelled word afterwards can only come from
    // the check that follows.
    auto markRunning = [&] {
        for (DeviceRecord* r : both) r->pushed[0].state = r->pushed[1].state = READ_WAITING;
    };
    markRunning();
    b->attempts = 10;
    b->failures = 0;
    EXPECT_EQ(devcoreCheckLinks(both, 2), 0);
    EXPECT_EQ(a->linkState, 0);
    EXPECT_EQ(a->pushed[0].state, READ_WAITING) << "no recovery, and push mode still on: b is in contact";

    // Only b's counters change; a stays as the first check left it, with link state 0, and still
    // counts as lost.
    loseWindow(b);
    EXPECT_EQ(devcoreCheckLinks(both, 2), 0);
    EXPECT_EQ(b->linkState, 0);
    EXPECT_EQ(a->pushed[0].state, READ_CANCELLED) << "push mode ended";
    EXPECT_EQ(b->pushed[0].state, READ_CANCELLED);

    markRunning();
    loseWindow(a);
    loseWindow(b);
    EXPECT_EQ(devcoreCheckLinks(both, 2), 0);
    EXPECT_EQ(a->pushed[0].state, READ_WAITING) << "not ended again while every IMU stays lost";
}

// A simulated IMU in mode 2 at 100 Hz on port 0, set up as detection leaves it.
class RecoveryOfASilentImu : public RecoveryLinks {
  protected:
    DeviceRecord* pushingImu(int mode = DEVCORE_MODE_ASYNC_PUSH, double rate = 100) {
        const sim::StationDeviceConfig c = acquiringImu();
        Station& s = station(0);
        s.bus.addDevice(c);
        DeviceRecord* r = record(0, 0, DEVCORE_TYPE_IMU);
        // EXPECT and not ASSERT, because ASSERT returns without a value and cannot be used in a
        // function that returns the record.
        EXPECT_EQ(setUpImu(r, c.scenario.readPeriodUnit), 1) << lastError();
        ImuConfig config = imuConfig(mode, rate);
        EXPECT_EQ(devcoreImuSetConfig(nullptr, config), 1) << lastError();
        return r;
    }
    // The application's acquisition loop: a start and a read, 5 ms apart. The read's result.
    static int cycle() {
        devcoreImuStart(nullptr);
        ImuData sample{};
        ImuData* out[] = {&sample};
        const int result = devcoreImuRead(nullptr, out);
        // At 100 Hz a sample comes every 10 ms, so about every second cycle finds nothing new; a
        // single cycle's result therefore proves little.
        wait(0.005);
        return result;
    }
    // The same in synchronous push: a start, then reads for up to 0.1 s until one completes.
    static int syncCycle() {
        devcoreImuStart(nullptr);
        ImuData sample{};
        ImuData* out[] = {&sample};
        int result = DEV_PENDING;
        // Only a pending read is repeated; a sample or a failure ends the loop. At 60 Hz, 0.1 s
        // covers about six sample periods.
        for (const double end = now() + 0.1; result == DEV_PENDING && now() < end; wait(0.001))
            result = devcoreImuRead(nullptr, out);
        return result;
    }
    // Cycles until the device's read-state word satisfies the test, at most seconds of clock.
    template <typename Test>
    static bool cycleUntil(DeviceRecord* r, Test test, double seconds, int (*one)() = cycle) {
        const double end = now() + seconds;
        while (now() < end) {
            // Tested before the cycle, so no further start or read follows once the state is
            // reached.
            if (test(devcoreActiveReply(*r).state)) return true;
            one();
        }
        // The last cycle may have reached the state just as the time ran out.
        return test(devcoreActiveReply(*r).state);
    }
};

TEST_F(RecoveryOfASilentImu, IsTakenOutPingedBackRestoredInOrderAndRestarted) {
    DeviceRecord* r = pushingImu();
    Station& s = *stations_.front();
    ASSERT_EQ(devcoreImuStart(nullptr), 1) << lastError();
    for (int i = 0; i < 20; ++i) cycle();
    ASSERT_TRUE(s.bus.pushing(0));
    // Copied before the fault, to compare the restored values with what the configuration left.
    const AcquisitionSettings settings = r->acq;

    s.bus.updateFaults(0, [](sim::StationFaults& f) { f.silent = true; });
    ASSERT_TRUE(cycleUntil(r, devcoreInRecovery, 3.0)) << "taken out after a window without replies";
    EXPECT_EQ(r->pushed[1].state, READ_RECOVERY_PENDING);
    EXPECT_EQ(r->linkState, 0);
    for (int i = 0; i < 50; ++i) cycle();
    EXPECT_EQ(r->recovery.step, 0) << "no answer, no restore";

    // Cleared before the device answers again, so pings sent into the silence are not counted.
    s.bus.clearFrames();
    s.bus.updateFaults(0, [](sim::StationFaults& f) { f.silent = false; });
    ASSERT_TRUE(cycleUntil(
        r, [](int state) { return !devcoreInRecovery(state); }, 3.0));
    EXPECT_EQ(r->linkState, 100);
    for (int i = 0; i < 20; ++i) cycle();
    EXPECT_TRUE(s.bus.pushing(0)) << "restarted";

    std::vector<int> writes, values;
    int pings = 0;
    bool startAfterWrites = false;
    // The low four bits of byte 1 are the command: 0 a ping, 2 a register write with the register
    // in byte 2 and its value in byte 3, 5 a start. Pings count only up to the first write, and a
    // start only once five writes have been seen.
    for (const auto& f : frames(s)) {
        if (f.bytes.size() == 3 && (f.bytes[1] & 0x0F) == 0 && writes.empty()) ++pings;
        if (f.bytes.size() == 5 && (f.bytes[1] & 0x0F) == 2) {
            writes.push_back(f.bytes[2]);
            values.push_back(f.bytes[3]);
        }
        if (f.bytes.size() == 3 && (f.bytes[1] & 0x0F) == 5 && writes.size() == 5) startAfterWrites = true;
    }
    EXPECT_GE(pings, 12) << "twelve answers in a row before the restore";
    EXPECT_EQ(writes, (std::vector<int>{6, 7, 5, 9, 4}));
    // Must stop the test on failure, as the lines below index into the list. The values run
    // parallel to the writes: 0 went to register 6, 2 to register 5 and 4 to register 4.
    ASSERT_EQ(values.size(), 5u);
    EXPECT_EQ(values[0], settings.sampleCount);
    EXPECT_EQ(values[2], settings.readPeriodByte);
    EXPECT_EQ(values[4], settings.control);
    EXPECT_TRUE(startAfterWrites) << "the start follows the last restore step";

    ImuData sample{};
    ImuData* out[] = {&sample};
    int result = DEV_PENDING;
    // Reads only, with no further start: the restarted IMU has to push by itself. 200 reads 1 ms
    // apart span about 20 sample periods.
    for (int i = 0; i < 200 && result != 1; ++i) {
        result = devcoreImuRead(nullptr, out);
        wait(0.001);
    }
    EXPECT_EQ(result, 1) << "samples flow again";
    EXPECT_EQ(sample.words[0], 1600);
}

TEST_F(RecoveryOfASilentImu, InSynchronousModeTheSynchronousStartRunsTheTurnsAndStartsItAgain) {
    DeviceRecord* r = pushingImu(DEVCORE_MODE_SYNC_PUSH, 60);
    Station& s = *stations_.front();
    for (int i = 0; i < 20; ++i) ASSERT_EQ(syncCycle(), 1) << i << lastError();
    s.bus.updateFaults(0, [](sim::StationFaults& f) { f.silent = true; });
    // The limit is longer than in mode 2 because a cycle without a sample can take 0.1 s here
    // instead of 5 ms.
    ASSERT_TRUE(cycleUntil(r, devcoreInRecovery, 20.0, syncCycle)) << "taken out";
    s.bus.clearFrames();
    s.bus.updateFaults(0, [](sim::StationFaults& f) { f.silent = false; });
    ASSERT_TRUE(cycleUntil(
        r, [](int state) { return !devcoreInRecovery(state); }, 5.0, syncCycle));
    EXPECT_EQ(r->linkState, 100);
    std::vector<int> writes;
    int startsAfter = 0;
    for (const auto& f : frames(s)) {
        if (f.bytes.size() == 5 && (f.bytes[1] & 0x0F) == 2) writes.push_back(f.bytes[2]);
        if (f.bytes.size() == 3 && (f.bytes[1] & 0x0F) == 5 && writes.size() == 5) ++startsAfter;
    }
    EXPECT_EQ(writes, (std::vector<int>{6, 7, 5, 9, 4}));
    EXPECT_GE(startsAfter, 1) << "started by itself at the end of the recovery";
    int result = 0;
    // The first cycles after the restart may still come back without a sample, so one success in
    // ten is enough.
    for (int i = 0; i < 10 && result != 1; ++i) result = syncCycle();
    EXPECT_EQ(result, 1) << "samples flow again";
}

TEST_F(RecoveryOfASilentImu, ACameraOnThePortIsNotStartedWhileTheImuRecovers) {
    DeviceRecord* r = pushingImu();
    // The camera exists only as a record at address 1, with no device on the bus; the start must
    // be refused before anything is sent.
    DeviceRecord* camera = record(0, 1, DEVCORE_TYPE_CAMERA);
    camera->build = 104;
    ClassList& cameras = devcoreClass(CLASS_CAMERAS);
    devcoreAddToClass(&cameras, camera);
    DeviceHandle* handle = devcoreAddHandle(&cameras, nullptr, camera, DEVCORE_TYPE_CAMERA, 0, 0);
    ASSERT_NE(handle, nullptr);
    ASSERT_EQ(devcoreImuStart(nullptr), 1) << lastError();
    stations_.front()->bus.updateFaults(0, [](sim::StationFaults& f) { f.silent = true; });
    ASSERT_TRUE(cycleUntil(r, devcoreInRecovery, 3.0));
    stations_.front()->bus.clearFrames();
    EXPECT_EQ(devcoreCameraStart(handle, 1, 10, 0, nullptr), 0);
    EXPECT_EQ(lastError(), "Cannot start CAM1-1 while IMU1-0 is recovering");
    // The high four bits of byte 1 are the address. Frames to the IMU at address 0 are allowed,
    // since its recovery may go on pinging.
    for (const auto& f : frames(*stations_.front()))
        EXPECT_NE(f.bytes[1] >> 4, 1) << "nothing sent to the camera";
}

}  // namespace
}  // namespace dctest
