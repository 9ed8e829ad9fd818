// Recovery turns of a lost device on the in-process line and the test clock, with its read-state
// words set by hand: the ping counting of the re-contact phase, the restore steps with their
// retries, the end of the recovery, the failures a turn returns, and what the port held before a
// ping or step.
#include <string>
#include <vector>

#include "tests/devlib/devcore/devcorerig.h"

namespace dctest {
namespace {

constexpr int kDirectContact = 11;
constexpr int kLinkedContact = 20;

class RecoveryTurns : public DevcoreRig {
  protected:
    // A device on port 0 at address 0 whose bus answers pings and register writes, pushing in
    // mode 2 and lost (re-contact phase, ready for the next ping).
    DeviceRecord* lost(int type = DEVCORE_TYPE_IMU, int linkKind = 0) {
        Station& s = station(0);
        s.bus.addDevice(device(0));
        DeviceRecord* r = record(0, 0, type, linkKind, linkKind ? 0x1234 : 0);
        r->modeWord = DEVCORE_MODE_ASYNC_PUSH;
        r->port->queued = 1;
        r->pushed[0].state = READ_RECOVERY_READY;
        r->pushed[1].state = READ_RECOVERY_PENDING;
        return r;
    }
    Station& bus() { return *stations_.back(); }
    // Plays the line on to now, so that what the devices sent by now is on its way to the host.
    void playOn() { bus().line->catchUp(platform::monotonicSeconds()); }
    static int& word(DeviceRecord* r) { return devcoreActiveReply(*r).state; }

    // Services the port until the ping or step sent is answered (13) or timed out (14).
    static int settle(DeviceRecord* r) {
        for (int i = 0; i < 2000 && word(r) == READ_RECOVERY_SENT; ++i) {
            devcoreServicePort(r->port);
            if (word(r) == READ_RECOVERY_SENT) wait(0.0002);
        }
        return word(r);
    }
    // One turn with what the line brings: the turn's result.
    static int turn(DeviceRecord* r) {
        settle(r);
        return devcoreRecoverStep(r);
    }
    // Turns until the recovery ends (1) or fails (0), at most limit turns.
    static int recover(DeviceRecord* r, int limit = 200) {
        int result = DEV_PENDING;
        for (int i = 0; i < limit && result == DEV_PENDING; ++i) result = turn(r);
        return result;
    }
    // The frames on the bus once the last one sent has reached it.
    std::vector<sim::StationFrame> arrived() {
        wait(0.001);
        return frames(bus());
    }
    // The registers written on the bus since it was last cleared, in order.
    std::vector<int> writtenRegisters() {
        std::vector<int> regs;
        for (const auto& f : arrived())
            if (f.bytes.size() == 5 && f.bytes[0] == 0xA5 && (f.bytes[1] & 0x0F) == 2)
                regs.push_back(f.bytes[2]);
        return regs;
    }
    int pingsSent() {
        int n = 0;
        for (const auto& f : arrived())
            if (f.bytes.size() == 3 && (f.bytes[1] & 0x0F) == 0) ++n;
        return n;
    }
};

TEST_F(RecoveryTurns, ADirectDeviceCountsTenAnswersThenStartsAgainFromNoneAfterAMiss) {
    DeviceRecord* r = lost();
    EXPECT_EQ(devcoreRecoverStep(r), DEV_PENDING);
    EXPECT_EQ(word(r), READ_RECOVERY_SENT) << "the first turn pings";
    for (int answers = 1; answers <= 10; ++answers) {
        ASSERT_EQ(settle(r), READ_RECOVERY_ANSWERED) << answers;
        ASSERT_EQ(devcoreRecoverStep(r), DEV_PENDING);
        EXPECT_EQ(r->recovery.pingOk, answers);
    }
    bus().bus.updateFaults(0, [](sim::StationFaults& f) { f.silent = true; });
    EXPECT_EQ(settle(r), READ_RECOVERY_TIMED_OUT);
    EXPECT_EQ(devcoreRecoverStep(r), DEV_PENDING);
    EXPECT_EQ(r->recovery.pingOk, 0);
    EXPECT_EQ(word(r), READ_RECOVERY_SENT) << "the next ping goes in the same turn";
    EXPECT_EQ(r->recovery.step, 0);
}

TEST_F(RecoveryTurns, ADirectDeviceEndsReContactAtItsTwelfthAnswerInARow) {
    DeviceRecord* r = lost();
    bus().bus.clearFrames();
    for (int i = 0; i <= kDirectContact; ++i) {
        ASSERT_EQ(turn(r), DEV_PENDING) << i;
        ASSERT_EQ(r->recovery.step, 0) << "still re-contact after " << i << " answers";
    }
    EXPECT_EQ(turn(r), DEV_PENDING);
    EXPECT_EQ(r->recovery.step, 1) << "the twelfth answer ends the re-contact phase";
    EXPECT_EQ(pingsSent(), kDirectContact + 1);
    EXPECT_EQ(writtenRegisters(), std::vector<int>{6}) << "the first restore step goes in the same turn";
}

TEST_F(RecoveryTurns, ALinkedDeviceLosesOneAnswerForAMissAndRestoresOnTheThirdAnswer) {
    DeviceRecord* r = lost(DEVCORE_TYPE_IMU, DEVCORE_RADIO_2048);
    r->recovery.pingOk = kLinkedContact - 1;
    word(r) = READ_RECOVERY_TIMED_OUT;
    EXPECT_EQ(devcoreRecoverStep(r), DEV_PENDING);
    EXPECT_EQ(r->recovery.pingOk, 18);
    for (int expected : {19, 20}) {
        word(r) = READ_RECOVERY_ANSWERED;
        EXPECT_EQ(devcoreRecoverStep(r), DEV_PENDING);
        EXPECT_EQ(r->recovery.pingOk, expected);
        EXPECT_EQ(r->recovery.step, 0);
    }
    word(r) = READ_RECOVERY_ANSWERED;
    EXPECT_EQ(devcoreRecoverStep(r), DEV_PENDING);
    EXPECT_EQ(r->recovery.step, 1);
    EXPECT_EQ(word(r), READ_RECOVERY_SENT) << "register 6 written";

    // A linked miss never takes the counter below 0; a turn that began ready counts as a miss.
    r->recovery.step = 0;
    r->recovery.pingOk = 0;
    word(r) = READ_RECOVERY_READY;
    EXPECT_EQ(devcoreRecoverStep(r), DEV_PENDING);
    EXPECT_EQ(r->recovery.pingOk, 0);
}

TEST_F(RecoveryTurns, ALinkedDeviceOutsideModeTwoIsPingedWithARegisterRead) {
    DeviceRecord* r = lost(DEVCORE_TYPE_IMU, DEVCORE_RADIO_2048);
    r->modeWord = DEVCORE_MODE_SYNC_PUSH;
    bus().bus.clearFrames();
    EXPECT_EQ(devcoreRecoverStep(r), DEV_PENDING);
    const auto f = arrived();
    ASSERT_FALSE(f.empty());
    EXPECT_EQ(f.back().bytes[0], 0xB4);
    EXPECT_EQ(f.back().bytes[2] & 0x0F, 1) << "command 1";
    EXPECT_EQ(r->expectedLength, 1) << "one reply byte";
}

TEST_F(RecoveryTurns, TimedOutRestoreStepsAreRetriedUpToTheirLimitThenReContactBegins) {
    struct Case {
        int linkKind;
        int retried;  // time-outs in a row that send the same step again
    } cases[] = {{0, 3}, {DEVCORE_RADIO_2048, 30}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.linkKind);
        startAfresh();
        DeviceRecord* r = lost(DEVCORE_TYPE_IMU, c.linkKind);
        r->recovery.step = 2;
        r->linkState = 40;
        for (int i = 1; i <= c.retried; ++i) {
            word(r) = READ_RECOVERY_TIMED_OUT;
            ASSERT_EQ(devcoreRecoverStep(r), DEV_PENDING);
            ASSERT_EQ(r->recovery.step, 2) << "time-out " << i << " retried";
            ASSERT_EQ(word(r), READ_RECOVERY_SENT);
            ASSERT_EQ(r->recovery.failedSteps, i);
        }
        word(r) = READ_RECOVERY_TIMED_OUT;
        EXPECT_EQ(devcoreRecoverStep(r), DEV_PENDING);
        EXPECT_EQ(r->recovery.step, 0) << "back to re-contact";
        EXPECT_EQ(r->linkState, 0);
        EXPECT_EQ(word(r), READ_RECOVERY_SENT) << "and pinged in the same turn";

        // An answered step clears the count.
        r->recovery.step = 3;
        r->recovery.failedSteps = c.retried;
        word(r) = READ_RECOVERY_ANSWERED;
        EXPECT_EQ(devcoreRecoverStep(r), DEV_PENDING);
        EXPECT_EQ(r->recovery.step, 4);
        EXPECT_EQ(r->recovery.failedSteps, 0);
    }
}

TEST_F(RecoveryTurns, EachKindOfDeviceRestoresItsRegistersInOrder) {
    struct Case {
        const char* what;
        int type;
        int packetType;
        uint8_t keepAlive;
        std::vector<int> registers;
    } cases[] = {
        {"IMU", DEVCORE_TYPE_IMU, 0, 0, {6, 7, 5, 9, 4}},
        {"Corrin", DEVCORE_TYPE_CORRIN, 0, 0, {6, 7, 5, 9, 4}},
        {"VSDP 22", DEVCORE_TYPE_VSDP, 3, 0, {15, 16}},
        {"type 23, packet type 3", DEVCORE_TYPE_TAMBLIN, 3, 0, {15, 17}},
        {"type 23, keep-alive", DEVCORE_TYPE_TAMBLIN, 3, 5, {15, 17, 159, 159}},
        {"type 23, packet type 100", DEVCORE_TYPE_TAMBLIN, 100, 5, {32, 33, 34, 35, 15, 17, 159, 159}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        startAfresh();
        DeviceRecord* r = lost(c.type);
        r->recovery.step = 1;
        r->acq = {};
        r->acq.sampleCount = 16;
        r->acq.readCount = 2;
        r->acq.readPeriodByte = 18;
        r->acq.channelSelect = 0x7F;
        r->acq.control = 0x20;
        r->vsdpSettings.packetType = c.packetType;
        r->vsdpSettings.rateDivisor = 10;
        r->vsdpSettings.fieldWord = 0x04030201;
        r->vsdpSettings.enableFlags = 0x0C;
        r->vsdpSettings.keepAlive = c.keepAlive;
        bus().bus.clearFrames();
        ASSERT_EQ(recover(r), 1) << lastError();
        EXPECT_EQ(writtenRegisters(), c.registers);
    }
}

TEST_F(RecoveryTurns, RestoreWritesCarryTheValuesTheConfigurationLeft) {
    DeviceRecord* r = lost();
    r->recovery.step = 1;
    r->acq.sampleCount = 8;
    r->acq.readCount = 3;
    r->acq.readPeriodByte = 36;
    r->acq.channelSelect = 0x41;
    r->acq.control = 0x22;
    ASSERT_EQ(recover(r), 1) << lastError();
    const auto regs = bus().bus.registers(0);
    EXPECT_EQ(regs[6], 8);
    EXPECT_EQ(regs[7], 3);
    EXPECT_EQ(regs[5], 36);
    EXPECT_EQ(regs[9], 0x41);
    EXPECT_EQ(regs[4], 0x22);
}

TEST_F(RecoveryTurns, TheDoneStepArmsBothWordsAndPutsTheLinkStateAtOneHundred) {
    DeviceRecord* r = lost();
    r->recovery.step = 6;
    r->recovery.pingOk = 11;
    r->linkState = 0;
    r->port->writeErrors = 4;
    r->push.samplesSinceStart = 250;
    EXPECT_EQ(devcoreRecoverStep(r), 1);
    EXPECT_EQ(r->pushed[0].state, READ_ARMED);
    EXPECT_EQ(r->pushed[1].state, READ_ARMED);
    EXPECT_EQ(r->linkState, 100);
    EXPECT_EQ(r->recovery.pingOk, 0);
    EXPECT_EQ(r->port->writeErrors, 0);
    EXPECT_EQ(r->push.samplesSinceStart, 0);
}

TEST_F(RecoveryTurns, AFailedSendEndsTheTurnWithZeroAndLeavesTheDeviceInRecovery) {
    DeviceRecord* r = lost();
    r->recovery.pingOk = 5;
    bus().bus.failHostWrites(1);
    EXPECT_EQ(devcoreRecoverStep(r), 0);
    EXPECT_NE(lastError().find("Failed to send ping to IMU1-0"), std::string::npos) << lastError();
    EXPECT_EQ(r->recovery.pingOk, 0);
    EXPECT_EQ(word(r), READ_RECOVERY_READY) << "the next start tries again";
    EXPECT_EQ(devcoreRecoverStep(r), DEV_PENDING);

    devcoreClearError();
    r->recovery.step = 2;
    word(r) = READ_RECOVERY_READY;
    bus().bus.failHostWrites(1);
    EXPECT_EQ(devcoreRecoverStep(r), 0);
    EXPECT_NE(lastError().find("Failed to set memory location at 7 for IMU1-0"), std::string::npos)
        << lastError();
    EXPECT_EQ(r->recovery.step, 2);
}

TEST_F(RecoveryTurns, AStepOutsideTheTableIsIllegal) {
    DeviceRecord* r = lost();
    r->recovery.step = 7;
    EXPECT_EQ(devcoreRecoverStep(r), 0);
    EXPECT_EQ(lastError(), "Illegal recovery step 7");
}

TEST_F(RecoveryTurns, ATurnWhileTheAnswerIsAwaitedSendsNothing) {
    DeviceRecord* r = lost();
    bus().bus.updateFaults(0, [](sim::StationFaults& f) { f.silent = true; });
    EXPECT_EQ(devcoreRecoverStep(r), DEV_PENDING);
    EXPECT_EQ(arrived().size(), 1u) << "the ping";
    bus().bus.clearFrames();
    EXPECT_EQ(devcoreRecoverStep(r), DEV_PENDING);
    EXPECT_TRUE(arrived().empty());
    EXPECT_EQ(word(r), READ_RECOVERY_SENT);
}

TEST_F(RecoveryTurns, WhatAnotherDeviceOnThePortMayTakeOutlastsATurn) {
    struct Case {
        const char* what;
        int state;  // the other device's read-state word
    } cases[] = {
        {"its samples awaited", READ_WAITING},
        {"its last sample overdue", READ_TIMED_OUT},
        {"armed for its next cycle", READ_ARMED},
        {"a start's answer to be collected", READ_START_ALONE},
        {"a recovery's answer awaited", READ_RECOVERY_SENT},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        startAfresh();
        DeviceRecord* r = lost();
        bus().bus.addDevice(device(1));
        DeviceRecord* other = record(0, 1, DEVCORE_TYPE_IMU);
        other->modeWord = DEVCORE_MODE_ASYNC_PUSH;
        // Something of the other device's on the port, here the answer to a ping.
        const uint8_t ping = 0;
        ASSERT_EQ(devcoreSendCommand(other, &ping, 1, 0, 0.05), 1);
        devcoreActiveReply(*other).state = c.state;
        wait(0.002);
        ASSERT_EQ(devcoreRecoverStep(r), DEV_PENDING);
        EXPECT_EQ(devcoreWaitReply(other, nullptr), 1) << "kept for it";
    }
}

TEST_F(RecoveryTurns, WhatTheDevicePushesBeforeOrAfterAPingOrStepIsNotTakenForItsAnswer) {
    struct Case {
        const char* what;
        int step;       // 0 a ping (its answer 0x00), 1 the first register write (0x02)
        bool pushesOn;  // it pushes on after the turn's command, unanswered; else only before it
    } cases[] = {
        {"ping, pushed before", 0, false},
        {"register write, pushed before", 1, false},
        {"ping, pushing on", 0, true},
        {"register write, pushing on", 1, true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        startAfresh();
        DeviceRecord* r = lost();
        r->recovery.step = c.step;
        // Frames whose bytes count up from 0, both answers' bytes among them.
        sim::StationPush push;
        push.period = 0.002;
        if (c.pushesOn) {
            // It hears the ping or the write but does not answer, and pushes on.
            r->imuMap.totalBytes = 12;  // its samples: 12 data bytes
            bus().bus.updateFaults(0, [](sim::StationFaults& f) { f.silentRegister = 6; });
            push.stubbornPings = -1;
            bus().bus.startPushing(0, now(), push);
        } else {
            // They come while the turn has nothing awaited; then the device falls silent and
            // hears nothing more.
            bus().bus.startPushing(0, now(), push);
            wait(0.03);
            playOn();
            bus().bus.updateFaults(0, [](sim::StationFaults& f) { f.silent = true; });
            wait(0.005);
        }
        ASSERT_EQ(devcoreRecoverStep(r), DEV_PENDING);
        EXPECT_EQ(settle(r), READ_RECOVERY_TIMED_OUT);
    }
}

}  // namespace
}  // namespace dctest
