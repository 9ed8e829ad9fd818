// Commands and replies on a test line: stored time-outs, the time-out rules to the character,
// retries, pending replies, the gap old firmware needs, refusals before sending, linked replies.
#include <gtest/gtest.h>

#include <cmath>
#include <string>
#include <vector>

#include "tests/devlib/devcore/devcorerig.h"

namespace {

using dctest::Bytes;
using dctest::device;
using dctest::kCharTime;

// Drives command sending and reply receiving against simulated lines, and checks the result codes,
// the error text, the bytes on the line and the moment each decision falls. The usual path is a
// station with devices on its bus, a record that describes one of them to the library, a send,
// then a wait or a poll that ends in a value, a refusal or a time-out. The switches, ports and
// pending flags live in shared state, so loops over cases start from a fresh state each time
// round. Expected times come from the character time and the 1 ms poll step.
class Transport : public dctest::DevcoreRig {};

// A pending reply is marked directly, with nothing sent, so only the stored numbers are under
// test. Record and port are both flagged, and the send end is kept exactly as passed in.
TEST_F(Transport, StoredTimeoutsFollowTheTimeBaseThePortAndTheMultiplier) {
    struct Case {
        const char* what;
        int highRes;
        int kind;
        int multiplier;
        // Seconds, as a caller would pass them to a send.
        double requested;
        // Without the precise time base the result is 0.1 whatever was asked. On Bluetooth the 1 s
        // limit is tested on the requested value: 0.05 becomes 0.05 x 20 = 1.0 and, with
        // multiplier 2, 2.0, while a requested 1.5 keeps its value even with multiplier 2.
        double stored;
    };
    const Case cases[] = {
        {"without the precise time base every time-out is 0.1 s", 0, DEVCORE_PORT_PLAIN, 1, 0.05, 0.1},
        {"... a long one too", 0, DEVCORE_PORT_PLAIN, 1, 2.0, 0.1},
        {"plain port keeps what was asked", 1, DEVCORE_PORT_PLAIN, 1, 0.05, 0.05},
        {"Bluetooth stretches below 1 s twenty times", 1, DEVCORE_PORT_BLUETOOTH, 1, 0.05, 1.0},
        {"and then by the multiplier", 1, DEVCORE_PORT_BLUETOOTH, 2, 0.05, 2.0},
        {"1 s or more stays", 1, DEVCORE_PORT_BLUETOOTH, 2, 1.5, 1.5},
        {"the multiplier alone on a plain port", 1, DEVCORE_PORT_PLAIN, 3, 0.05, 0.15},
    };
    for (const Case& c : cases) {
        // The switches and the port kind set by one case must not reach the next, so the reset
        // comes before the assignments.
        devcoreResetForTests();
        g_devcore.switches.highResTime = c.highRes;
        g_devcore.switches.timingMultiplier = c.multiplier;
        g_devcore.ports[0].kind = c.kind;
        DeviceRecord* r = record(0, 0, DEVCORE_TYPE_IMU);
        devcoreSetReplyPending(r, 0x01, 1, c.requested, 2.0);
        EXPECT_NEAR(r->replyTimeout, c.stored, 1e-12) << c.what;
        EXPECT_EQ(r->replyPending, 1) << c.what;
        EXPECT_EQ(g_devcore.ports[0].replyPending, 1) << c.what;
        EXPECT_EQ(r->expectedEcho, 0x01) << c.what;
        EXPECT_EQ(r->sendEnd, 2.0) << c.what;
    }
}

// A register read (4-byte frame, 3-byte reply) polled every 1 ms from the send: its frame ends
// 4 characters after the send; with a 50 ms time-out an empty buffer is given up at the first
// poll past 50 ms - 3 characters (51 ms), a started reply only when nothing more comes after 50 ms.
TEST_F(Transport, ARegisterReplyIsTakenOrRefusedToTheCharacter) {
    struct Case {
        const char* what;
        // Counted from the end of the command frame. With 50550 the first byte is in at 0.347 +
        // 50.55 + 0.087 = 50.98 ms, just before the 51 ms poll; 30 microseconds more puts it at
        // 51.01 ms, just after.
        double delayUs;
        // Number of reply bytes sent before the pause; 0 goes with an unbroken reply.
        int splitAt;
        // With 45000 the remaining two bytes are in at about 45.6 ms, so the poll at 46 ms takes
        // the reply. With 60000 they would come long after the 50 ms limit, and the poll at 51 ms
        // gives up.
        double gapUs;
        // 1 means the reply was taken, 99 that the wait timed out.
        int result;
        double decidedMs;  // poll at which the wait ended
    };
    const Case cases[] = {
        {"complete well inside", 20000, 0, 0, 1, 21},
        {"first byte just before the 51 ms poll: taken after the time-out", 50550, 0, 0, 1, 52},
        {"first byte just after the 51 ms poll: refused at once", 50580, 0, 0, 99, 51},
        {"a reply that stalls after its first byte past the time-out", 0, 1, 60000, 99, 51},
        {"a reply that stalls but goes on before the time-out", 0, 1, 45000, 1, 46},
    };
    for (const Case& c : cases) {
        startAfresh();
        dctest::Station& s = station(0);
        const int dev = s.bus.addDevice(device(0));
        s.bus.updateFaults(dev, [&](sim::StationFaults& f) {
            f.replyDelayUs = c.delayUs;
            f.splitReplyAt = c.splitAt;
            f.splitGapUs = c.gapUs;
        });
        DeviceRecord* r = record(0, 0, DEVCORE_TYPE_IMU);
        const uint8_t read[2] = {1, 3};
        const double start = now();
        ASSERT_EQ(devcoreSendCommand(r, read, 2, 1, 0.05), 1) << c.what << ": " << lastError();
        // The stored send end is the moment the last of the 4 characters leaves the line. The
        // time-out runs from there, which is why a 50 ms limit falls at 50.35 ms after the start.
        EXPECT_NEAR(r->sendEnd - start, 4 * kCharTime, 1e-12) << c.what;
        uint8_t value = 0xEE;
        EXPECT_EQ(devcoreWaitReply(r, &value), c.result) << c.what;
        EXPECT_NEAR((now() - start) * 1000, c.decidedMs, 1e-6) << c.what;
        if (c.result == 1) {
            EXPECT_EQ(value, s.bus.registers(dev)[3]) << c.what;
        }
        // Both flags must be down whichever way the wait ended, or the next command to this record
        // would be refused as pending.
        EXPECT_EQ(r->replyPending, 0) << c.what;
        EXPECT_EQ(port(0)->replyPending, 0) << c.what;
    }
}

// The early rule in full: a 200-byte reply (202 characters, 17.5 ms) is given up at the first
// poll past 50 - 17.5 ms while nothing has come.
TEST_F(Transport, AnEmptyBufferIsGivenUpWhenTheWholeReplyCouldNoLongerArrive) {
    struct Case {
        // Measured from the send end. Nothing may be missing at the first poll past 50 - 17.5 =
        // 32.5 ms, which is the one at 33 ms: a first byte at 32.4 ms is seen there and the whole
        // reply is in by 49.9 ms, so the poll at 50 ms takes it. A first byte at 33.1 ms comes too
        // late for that poll.
        double firstByteMs;
        int result;
        double decidedMs;
    };
    for (const Case& c : {Case{32.4, 1, 50}, Case{33.1, 99, 33}}) {
        startAfresh();
        dctest::Station& s = station(0);
        const int dev = s.bus.addDevice(device(0));
        DeviceRecord* r = record(0, 0, DEVCORE_TYPE_IMU);
        const double start = now();
        sim::StationPush push;
        push.dataBytes = 200;
        // The push starts after one period and its first byte is complete one character later, so
        // that character is taken off to land the byte at the wanted time.
        push.period = c.firstByteMs / 1000 - kCharTime;
        s.bus.startPushing(dev, start, push);
        // No command goes out. The reply is declared pending by hand with the echo and length of
        // the pushed frame, and with the start as its send end.
        devcoreSetReplyPending(r, 0x06, 200, 0.05, start);
        EXPECT_EQ(devcoreWaitReply(r, nullptr), c.result) << c.firstByteMs;
        EXPECT_NEAR((now() - start) * 1000, c.decidedMs, 1e-6) << c.firstByteMs;
    }
}

// The poll step must not show in the result here: with the port marked as queued, the wait ends at
// the moment the last reply byte is in.
TEST_F(Transport, AQueuedWaitTakesTheReplyAsItArrives) {
    dctest::Station& s = station(0);
    const int dev = s.bus.addDevice(device(0));
    s.bus.updateFaults(dev, [](sim::StationFaults& f) { f.replyDelayUs = 3333; });
    DeviceRecord* r = record(0, 0, DEVCORE_TYPE_IMU);
    // Set before the send and the wait, which would otherwise decide on the 1 ms grid as in the
    // polled cases above.
    port(0)->queued = 1;
    const uint8_t read[2] = {1, 0};
    const double start = now();
    ASSERT_EQ(devcoreSendCommand(r, read, 2, 1, 0.05), 1);
    uint8_t value = 0;
    EXPECT_EQ(devcoreWaitReply(r, &value), 1);
    // The frame's 4 characters, the device's delay, the reply's 3: taken then, not at a 1 ms poll.
    EXPECT_NEAR(now() - start, 7 * kCharTime + 0.003333, 1e-9);
    EXPECT_EQ(value, DEVCORE_TYPE_IMU);
}

// Each of the four attempts runs into its own time-out. The error text holds one failure rather
// than four joined together, because the earlier ones go unreported.
TEST_F(Transport, ASilentDirectDeviceIsAskedFourTimesAndOnlyTheLastFailureIsReported) {
    dctest::Station& s = station(0);
    const int dev = s.bus.addDevice(device(0));
    s.bus.updateFaults(dev, [](sim::StationFaults& f) { f.silent = true; });
    DeviceRecord* r = record(0, 0, DEVCORE_TYPE_IMU);
    const uint8_t read[2] = {1, 0};
    uint8_t value = 0;
    EXPECT_EQ(devcoreCommand(r, read, 2, &value, 1, 0.05), DEV_TIMEOUT);
    EXPECT_EQ(frames(s).size(), 4u);
    EXPECT_EQ(lastError(), "Error waiting for reply from IMU1-0: Reply timed out for IMU1-0 (51 ms)");
    // Reporting is silenced during the early attempts, so the switch has to be back at its old
    // value afterwards, even when the command failed.
    EXPECT_EQ(g_devcore.switches.report, 1);
}

TEST_F(Transport, AttemptsFollowTheLinkAndTheRetrySwitch) {
    // A direct ping ends 3 characters after the send and its 1-byte echo is given up at 21 ms; a
    // linked one ends after 4 and its 5-byte header at 20 ms.
    struct Case {
        const char* what;
        int linkKind;
        int retry;
        // The first send is included: a direct device gets 3 repeats, a linked one 30, and with
        // retries off both get a single send.
        size_t sends;
        // The time shown in the message, counted from the send end and rounded. For the direct
        // ping the poll at 21 ms less 0.26 ms gives 20.74, shown as 21.
        int ms;
    };
    for (const Case& c :
         {Case{"direct", 0, 1, 4, 21}, Case{"linked", DEVCORE_RADIO_1024, 1, 31, 20},
          Case{"retries off", 0, 0, 1, 21}, Case{"linked, retries off", DEVCORE_RADIO_1024, 0, 1, 20}}) {
        startAfresh();
        g_devcore.switches.retry = c.retry;
        dctest::Station& s = station(0);
        // No device was added to the bus, so nothing can answer and every attempt times out.
        DeviceRecord* r = record(0, 1, DEVCORE_TYPE_IMU, c.linkKind, 0x1234);
        const uint8_t ping[1] = {0};
        EXPECT_EQ(devcoreCommand(r, ping, 1, nullptr, 0, 0.02), DEV_TIMEOUT) << c.what;
        EXPECT_EQ(frames(s).size(), c.sends) << c.what;
        EXPECT_EQ(lastError(), "Error waiting for reply from IMU1-1: Reply timed out for IMU1-1 (" +
                                   std::to_string(c.ms) + " ms)")
            << c.what;
    }
}

TEST_F(Transport, ARegisterIsReadThroughTheCommand) {
    dctest::Station& s = station(0);
    sim::StationDeviceConfig cfg = device(2);
    cfg.registers = {{7, 0x5C}};
    s.bus.addDevice(cfg);
    DeviceRecord* r = record(0, 2, DEVCORE_TYPE_IMU);
    const uint8_t read[2] = {1, 7};
    uint8_t value = 0;
    ASSERT_EQ(devcoreCommand(r, read, 2, &value, 1, 0.05), 1) << lastError();
    EXPECT_EQ(value, 0x5C);
    // One frame only, so the first attempt succeeded. The second byte holds address 2 in its upper
    // half and command code 1 in its lower half; the last byte brings the sum to a multiple of
    // 256: 0xA5 + 0x21 + 0x07 + 0x33 = 0x100.
    EXPECT_EQ(frameBytes(s), (std::vector<Bytes>{{0xA5, 0x21, 0x07, 0x33}}));
    EXPECT_EQ(lastError(), "");
    // The time of the last reply is what the gap for old firmware is counted from, so a successful
    // command has to record it.
    EXPECT_GT(r->receiveTime, 0);
}

TEST_F(Transport, ASecondCommandWhileAReplyIsPendingIsRefusedUnlessItMayBeWaitedOut) {
    dctest::Station& s = station(0);
    const int dev = s.bus.addDevice(device(0));
    s.bus.updateFaults(dev, [](sim::StationFaults& f) { f.silent = true; });
    DeviceRecord* r = record(0, 0, DEVCORE_TYPE_IMU);
    const uint8_t read[2] = {1, 0};
    const double sent = now();
    ASSERT_EQ(devcoreSendCommand(r, read, 2, 1, 0.05), 1);
    // Refused because the record still awaits its first reply; sending now would leave two replies
    // that could not be told apart by their echo.
    EXPECT_EQ(devcoreSendCommand(r, read, 2, 1, 0.05), 0);
    EXPECT_EQ(lastError(), "Reply pending for IMU1-0");
    // A frame is logged once its last character is out, so time has to pass before the count says
    // anything.
    wait(0.001);
    EXPECT_EQ(frames(s).size(), 1u) << "nothing sent";

    // With the auto-complete flag and no mode word the pending reply is waited out first.
    r->autoComplete = 1;
    EXPECT_EQ(devcoreSendCommand(r, read, 2, 1, 0.05), 1) << lastError();
    // The first reply's failure does not fail this send. The poll at 51 ms ends the old wait,
    // since 50.09 ms is the give-up point for a 3-byte reply, and the new frame goes out at once.
    EXPECT_NEAR(now() - sent, 0.051, 1e-9) << "sent when the first reply timed out";
    wait(0.001);
    EXPECT_EQ(frames(s).size(), 2u);

    // A pushing device's pending reply is not waited out.
    r->modeWord = 2;
    EXPECT_EQ(devcoreSendCommand(r, read, 2, 1, 0.05), 0);
    wait(0.001);
    EXPECT_EQ(frames(s).size(), 2u);
}

// The pending flag that refuses a send is the record's own. The port's flag is also up after the
// first send, but a command to another address on that port must still go through and get its own
// answer.
TEST_F(Transport, ThePortsFlagAloneDoesNotBlockAnotherDevice) {
    dctest::Station& s = station(0);
    s.bus.addDevice(device(1));
    // Nothing on the bus has address 0, so this record's reply stays outstanding.
    DeviceRecord* silent = record(0, 0, DEVCORE_TYPE_IMU);
    DeviceRecord* other = record(0, 1, DEVCORE_TYPE_IMU);
    const uint8_t read[2] = {1, 0};
    ASSERT_EQ(devcoreSendCommand(silent, read, 2, 1, 0.05), 1);
    uint8_t value = 0;
    EXPECT_EQ(devcoreCommand(other, read, 2, &value, 1, 0.05), 1) << lastError();
    EXPECT_EQ(value, DEVCORE_TYPE_IMU);
}

TEST_F(Transport, OldFirmwareGetsAGapAfterItsLastReply) {
    struct Case {
        int type;
        int build;
        // The limit depends on the type: builds below 20 for one and below 6 for the other need
        // the gap, the unknown type gets it even at build 50, and the last type goes without it
        // even at build 1.
        bool gap;
    };
    const Case cases[] = {{DEVCORE_TYPE_UNKNOWN, 50, true}, {DEVCORE_TYPE_HUB2, 19, true},
                          {DEVCORE_TYPE_HUB2, 20, false},   {DEVCORE_TYPE_TDEL, 5, true},
                          {DEVCORE_TYPE_TDEL, 6, false},    {DEVCORE_TYPE_IMU, 1, false}};
    for (const Case& c : cases) {
        startAfresh();
        dctest::Station& s = station(0);
        DeviceRecord* r = record(0, 0, c.type);
        r->build = c.build;
        // Puts the last reply at this very moment, so the full 0.1 ms still has to pass before the
        // send. It is the record's time that counts; no real reply is needed.
        r->receiveTime = now();
        const uint8_t ping[1] = {0};
        const double start = now();
        ASSERT_EQ(devcoreSendCommand(r, ping, 1, -1, 0.05), 1);
        wait(0.001);
        const double frameEnd = frames(s).at(0).time - start;
        // The logged time is that of the frame's last character: 3 characters for a ping, about
        // 0.26 ms, or about 0.36 ms when the gap comes first.
        EXPECT_NEAR(frameEnd, (c.gap ? 0.0001 : 0.0) + 3 * kCharTime, 1e-9) << c.type << " build " << c.build;
    }
}

TEST_F(Transport, CommandsOutsideTheLimitsAreRefusedBeforeAnythingIsSent) {
    dctest::Station& s = station(0);
    DeviceRecord* direct = record(0, 0, DEVCORE_TYPE_IMU);
    DeviceRecord* linked = record(0, 1, DEVCORE_TYPE_IMU, DEVCORE_RADIO_2048, 0x0102);
    // Filled with zeros so that the command code is a valid 0 and the length alone is out of
    // range.
    Bytes big(291, 0), longLinked(130, 0);
    longLinked[0] = 4;
    // The code shares its byte with the address and has the lower four bits. 16 is 0x10, which
    // would set the lowest address bit, so 15 is the largest value that fits.
    const uint8_t code16[1] = {16}, ping[1] = {0};
    struct Case {
        const char* what;
        DeviceRecord* r;
        const uint8_t* command;
        int n;
        int d;
        const char* text;
    };
    const Case cases[] = {
        {"291 bytes", direct, big.data(), 291, 0, "Command length out of range"},
        {"no bytes", direct, ping, 0, 0, "Command length out of range"},
        {"a linked frame over its length byte", linked, longLinked.data(), 130, 0,
         "Command length out of range"},
        {"reply of 291", direct, ping, 1, 291, "Reply length out of range"},
        {"reply below -1", direct, ping, 1, -2, "Reply length out of range"},
        {"a code that would reach the address", direct, code16, 1, 0, "Command code out of range"},
    };
    for (const Case& c : cases) {
        // Clears the text of the case before, so that each message can only come from the send
        // that follows.
        devcoreClearError();
        EXPECT_EQ(devcoreSendCommand(c.r, c.command, c.n, c.d, 0.05), 0) << c.what;
        EXPECT_EQ(lastError(), c.text) << c.what;
    }
    EXPECT_TRUE(s.bus.frames().empty());
    EXPECT_TRUE(s.bus.lineLog().size() == 2u) << "only the lines raised at open";
}

// A reply length of -1 means that no answer is awaited, unlike 0, which still awaits the bare
// echo. The device may answer anyway; the record and the port stay free for the next command.
TEST_F(Transport, NoReplyExpectedLeavesNothingPending) {
    dctest::Station& s = station(0);
    s.bus.addDevice(device(0));
    DeviceRecord* r = record(0, 0, DEVCORE_TYPE_IMU);
    const uint8_t ping[1] = {0};
    EXPECT_EQ(devcoreSendCommand(r, ping, 1, -1, 0.05), 1);
    EXPECT_EQ(r->replyPending, 0);
    EXPECT_EQ(port(0)->replyPending, 0);
    wait(0.001);
    EXPECT_EQ(frames(s).size(), 1u);
}

// Both ways of sending must treat a failed write alike: return 0, count it on the port and leave
// nothing pending, although the length 0 asks for an echo. On Bluetooth the count is the only
// trace, as no error text is set.
TEST_F(Transport, AFailedWriteIsCountedAndReportedExceptOnBluetooth) {
    using Send = int (*)(DeviceRecord*, const uint8_t*, int, int, double);
    for (Send send : {devcoreSendCommand, devcoreSendCommandNoWait}) {
        for (int kind : {DEVCORE_PORT_PLAIN, DEVCORE_PORT_BLUETOOTH}) {
            startAfresh();
            dctest::Station& s = station(0, kind);
            s.bus.failHostWrites(1);
            DeviceRecord* r = record(0, 0, DEVCORE_TYPE_IMU);
            const uint8_t ping[1] = {0};
            devcoreClearError();
            EXPECT_EQ(send(r, ping, 1, 0, 0.05), 0);
            EXPECT_EQ(port(0)->writeErrors, 1);
            EXPECT_EQ(r->replyPending, 0);
            EXPECT_EQ(port(0)->replyPending, 0);
            if (kind == DEVCORE_PORT_PLAIN)
                EXPECT_EQ(lastError(), "Write failed on COM1 (Write failed on COM1 (Input/output error))");
            else
                EXPECT_EQ(lastError(), "");
        }
    }
}

// Frames handed to the driver without waiting for them to leave: what goes to two ports in turn
// reaches each device whole and in the order sent, and each reply is still awaited from the end
// of its own frame.
TEST_F(Transport, FramesSentWithoutWaitingReachEachPortWholeAndInOrder) {
    dctest::Station& first = station(0);
    dctest::Station& second = station(1);
    sim::StationDeviceConfig cfg = device(2);
    cfg.registers = {{7, 0x5C}};
    first.bus.addDevice(cfg);
    cfg.registers = {{7, 0x6D}};
    second.bus.addDevice(cfg);
    DeviceRecord* a = record(0, 2, DEVCORE_TYPE_IMU);
    DeviceRecord* b = record(1, 2, DEVCORE_TYPE_IMU);
    // The direct frame of a register write at address 2, checksum last.
    auto writeFrame = [](uint8_t reg, uint8_t value) {
        Bytes f{0xA5, 0x22, reg, value};
        f.push_back(devcoreFrameChecksum(f.data(), 4));
        return f;
    };
    std::vector<Bytes> toFirst, toSecond;
    // No simulated time passes between these sends, so frames pile up behind each other on each
    // port. A send that cut off or overtook the one before it would show in the byte comparison
    // below.
    for (uint8_t value = 1; value <= 3; ++value) {
        const uint8_t writeA[3] = {2, 20, value};
        const uint8_t writeB[3] = {2, 21, static_cast<uint8_t>(value + 10)};
        ASSERT_EQ(devcoreSendCommandNoWait(a, writeA, 3, -1, 0.05), 1) << lastError();
        ASSERT_EQ(devcoreSendCommandNoWait(b, writeB, 3, -1, 0.05), 1) << lastError();
        toFirst.push_back(writeFrame(20, value));
        toSecond.push_back(writeFrame(21, static_cast<uint8_t>(value + 10)));
    }
    // With reply length -1 the writes leave nothing pending, which lets the next one go out
    // without being refused.
    EXPECT_EQ(a->replyPending, 0);
    EXPECT_EQ(port(1)->replyPending, 0);
    wait(0.01);  // the writes' acknowledgements come in and are flushed by the next send
    EXPECT_EQ(frameBytes(first), toFirst);
    EXPECT_EQ(frameBytes(second), toSecond);
    // The last value written wins: 3 on the first port and 3 + 10 = 13 on the second.
    EXPECT_EQ(first.bus.registers(0)[20], 3);
    EXPECT_EQ(second.bus.registers(0)[21], 13);

    const uint8_t read[2] = {1, 7};
    const double sent = now();
    ASSERT_EQ(devcoreSendCommandNoWait(a, read, 2, 1, 0.05), 1) << lastError();
    ASSERT_EQ(devcoreSendCommandNoWait(b, read, 2, 1, 0.05), 1) << lastError();
    EXPECT_EQ(a->replyPending, 1);
    EXPECT_NEAR(a->sendEnd, sent + 4 * kCharTime, 1e-12);
    // The same send end as for the first port: the first send did not hold up the second, and each
    // time-out runs from the end of its own frame.
    EXPECT_NEAR(b->sendEnd, sent + 4 * kCharTime, 1e-12);
    uint8_t valueA = 0, valueB = 0;
    // Awaited in the opposite order to the sends. The other port's reply stays in its buffer
    // meanwhile, and the different register values show that the two were not mixed up.
    EXPECT_EQ(devcoreWaitReply(b, &valueB), 1) << lastError();
    EXPECT_EQ(devcoreWaitReply(a, &valueA), 1) << lastError();
    EXPECT_EQ(valueA, 0x5C);
    EXPECT_EQ(valueB, 0x6D);
}

// A result of 0 does not prove that nothing was sent. Here the write went through and only raising
// the trigger failed, so the frame is on the line and the reply stays pending, whereas a failed
// write leaves nothing pending.
TEST_F(Transport, WithoutTriggerLinesTheCommandIsSentButFails) {
    dctest::Station& s = station(0, DEVCORE_PORT_PLAIN, false);
    s.bus.addDevice(device(0));
    DeviceRecord* r = record(0, 0, DEVCORE_TYPE_IMU);
    const uint8_t ping[1] = {0};
    EXPECT_EQ(devcoreSendCommand(r, ping, 1, 0, 0.05), 0);
    wait(0.001);
    EXPECT_EQ(frames(s).size(), 1u);
    EXPECT_EQ(r->replyPending, 1);
    EXPECT_EQ(
        lastError(),
        "Error asserting trigger for COM1 (Error setting RTS for COM1 (Inappropriate ioctl for device))");
}

TEST_F(Transport, ABoardWithoutTriggerLineSendsAsUsual) {
    dctest::Station& s = station(0);
    s.bus.addDevice(device(0));
    // These two settings stand for a board that has no trigger line, so a send skips the trigger
    // instead of failing on it.
    g_devcore.open.sdpHardware = 2;
    g_devcore.open.syncPort = -1;
    DeviceRecord* r = record(0, 0, DEVCORE_TYPE_IMU);
    const uint8_t read[2] = {1, 0};
    uint8_t value = 0;
    EXPECT_EQ(devcoreCommand(r, read, 2, &value, 1, 0.05), 1) << lastError();
    EXPECT_EQ(value, DEVCORE_TYPE_IMU);
    EXPECT_EQ(devcoreSetTrigger(nullptr, 0), 0) << "an explicit trigger call still fails";
    EXPECT_EQ(lastError(), "Error setting trigger");
}

// On a radio port a bad frame may belong to another transmitter, so it must not end a linked
// device's wait. A direct device has no such excuse, and its wait ends with result 0.
TEST_F(Transport, ALinkedDeviceWaitsPastACorruptReplyForItsOwn) {
    dctest::Station& s = station(0);
    const int dev = s.bus.addDevice(device(1, DEVCORE_TYPE_IMU, DEVCORE_RADIO_1024, 0x1234));
    // Another reply, corrupt, lands on the radio port first: length 5, ID, echo, value, bad check.
    s.bus.updateFaults(
        dev, [](sim::StationFaults& f) { f.strayBytes = {0x00, 0x05, 0x12, 0x34, 0x11, 0x07, 0x00}; });
    DeviceRecord* r = record(0, 1, DEVCORE_TYPE_IMU, DEVCORE_RADIO_1024, 0x1234);
    const uint8_t read[2] = {1, 0};
    uint8_t value = 0;
    EXPECT_EQ(devcoreCommand(r, read, 2, &value, 1, 0.05), 1) << lastError();
    EXPECT_EQ(value, DEVCORE_TYPE_IMU);
    EXPECT_EQ(frames(s).size(), 1u) << "one send";

    // A direct device ends its wait at the corrupt reply.
    dctest::Station& d = station(1);
    const int directDev = d.bus.addDevice(device(0));
    d.bus.updateFaults(directDev, [](sim::StationFaults& f) { f.strayBytes = {0x01, 0x07, 0x00}; });
    DeviceRecord* direct = record(1, 0, DEVCORE_TYPE_IMU);
    // Sent and awaited in separate calls, so that the outcome of the single wait is seen without
    // retries.
    ASSERT_EQ(devcoreSendCommand(direct, read, 2, 1, 0.05), 1);
    EXPECT_EQ(devcoreWaitReply(direct, &value), 0);
    EXPECT_EQ(lastError(), "Bad checksum from IMU2-0");
}

// Other transmitters keep answering on the radio port, one frame a millisecond: the linked
// device's wait still ends at its time-out.
TEST_F(Transport, ALinkedDeviceStopsWaitingAtItsTimeOutWhileOtherRepliesKeepComing) {
    dctest::Station& s = station(0);
    const int other = s.bus.addDevice(device(2, DEVCORE_TYPE_IMU, DEVCORE_RADIO_1024, 0x5678));
    sim::StationPush push;
    // A 7-byte frame takes about 0.6 ms, so one per millisecond keeps the buffer filled without
    // frames running into each other. Time-out rules that look only at an empty or stalled buffer
    // would not end this wait.
    push.period = 0.001;
    push.dataBytes = 1;
    s.bus.startPushing(other, now(), push);
    DeviceRecord* r = record(0, 1, DEVCORE_TYPE_IMU, DEVCORE_RADIO_1024, 0x1234);
    const uint8_t read[2] = {1, 0};
    ASSERT_EQ(devcoreSendCommand(r, read, 2, 1, 0.05), 1);
    int result = DEV_PENDING;
    // Bounded here so that a wait that never ends fails the test instead of hanging it.
    for (int poll = 0; poll < 200 && result == DEV_PENDING; ++poll) {
        result = devcoreReceiveReply(r, nullptr);
        if (result == DEV_PENDING) wait(0.001);
    }
    EXPECT_EQ(result, DEV_TIMEOUT);
    const double elapsed = now() - r->sendEnd;
    EXPECT_GT(elapsed, 0.05);
    // The limit is noticed at the first poll past 50 ms, hence up to a poll step of delay.
    EXPECT_LT(elapsed, 0.052);
    EXPECT_EQ(r->replyPending, 0);
    EXPECT_EQ(port(0)->replyPending, 0);
    // Searching at position 0 only makes this a test of how the text starts; any time from 50 to
    // 59 ms passes.
    EXPECT_EQ(lastError().rfind("Reply timed out for IMU1-1 (5", 0), 0u) << lastError();
}

TEST_F(Transport, ALongHeaderIsCheckedAgainstTheLinkId) {
    struct Case {
        const char* what;
        // 0 marks a record that has not learned its ID yet, and for it the check is skipped.
        uint16_t recordId;
        int wrongIds;
        int result;
        // The ID of the last header received, kept even when it did not match and the reply was
        // passed over.
        uint16_t stored;
    };
    const Case cases[] = {
        {"the device's own ID", 0x1234, 0, 1, 0x1234},
        {"an ID not yet learned takes any", 0, 0, 1, 0x1234},
        {"another ID never ends the wait", 0x1234, 100, DEV_TIMEOUT, 0x1234 ^ 0x5555},
    };
    for (const Case& c : cases) {
        startAfresh();
        dctest::Station& s = station(0);
        const int dev = s.bus.addDevice(device(1, DEVCORE_TYPE_IMU, DEVCORE_RADIO_1024, 0x1234));
        s.bus.updateFaults(dev, [&](sim::StationFaults& f) { f.wrongLinkId = c.wrongIds; });
        DeviceRecord* r = record(0, 1, DEVCORE_TYPE_IMU, DEVCORE_RADIO_1024, c.recordId);
        // Limits the command to one send, so the mismatch case ends after a single time-out.
        g_devcore.switches.retry = 0;
        const uint8_t read[2] = {1, 0};
        uint8_t value = 0;
        EXPECT_EQ(devcoreCommand(r, read, 2, &value, 1, 0.05), c.result) << c.what << ": " << lastError();
        EXPECT_EQ(r->frame.lastLinkId, c.stored) << c.what;
    }
}

// Checks the trace file for one failed direct reply, one failed linked reply and one receive with
// nothing pending. The linked line also shows the length and ID bytes that come before the echo.
TEST_F(Transport, AFailedReplyIsTracedByteForByte) {
    dctest::Station& s = station(0);
    const int direct = s.bus.addDevice(device(0));
    const int linked = s.bus.addDevice(device(1, DEVCORE_TYPE_IMU, DEVCORE_RADIO_1024, 0x1234));
    for (int dev : {direct, linked})
        s.bus.updateFaults(dev, [](sim::StationFaults& f) { f.badChecksum = 1; });
    devcoreSetTraceFlags(DEVCORE_TRACE_REPLY_CHECKS | DEVCORE_TRACE_FILE);
    g_devcore.switches.report = 0;  // flag 0x01 reports check failures all the same

    DeviceRecord* d = record(0, 0, DEVCORE_TYPE_IMU);
    DeviceRecord* l = record(0, 1, DEVCORE_TYPE_IMU, DEVCORE_RADIO_1024, 0x1234);
    const uint8_t read[2] = {1, 0};
    // Direct: 4 bytes out, 3 back, complete within the first millisecond.
    ASSERT_EQ(devcoreSendCommand(d, read, 2, 1, 0.05), 1);
    wait(0.001);
    const double t1 = now();
    EXPECT_EQ(devcoreReceiveReply(d, nullptr), 0);
    // Linked: 7 bytes out, 7 back, complete within two milliseconds; the wait goes on.
    ASSERT_EQ(devcoreSendCommand(l, read, 2, 1, 0.05), 1);
    wait(0.002);
    const double t2 = now();
    // The same fault as on the direct device, but a linked record stays pending; the bad reply is
    // traced all the same.
    EXPECT_EQ(devcoreReceiveReply(l, nullptr), DEV_PENDING);
    // The bad reply ended the direct record's wait, so a second call finds nothing pending and
    // says so, with no bytes to show. No time has passed, so its lines carry the second time stamp
    // too.
    EXPECT_EQ(devcoreReceiveReply(d, nullptr), 0) << "nothing pending";
    // The file is closed before it is read back, so that everything written is in it.
    devcoreCloseTrace();

    auto stamp = [](double t) {
        char text[32];
        // Twelve characters, zero-filled, six of them decimals: 1.5 gives 00001.500000.
        std::snprintf(text, sizeof text, "%012.6lf", t);
        return std::string(text);
    };
    // Check bytes 0xFE and 0xEE, each turned by the fault (xor 0x5A).
    const std::string expected = "SERERR " + stamp(t1) + " Bad checksum from IMU1-0\n" +  //
                                 "SERREP " + stamp(t1) + " p:1 h:01 01 c:a4\n" +          //
                                 "SERERR " + stamp(t2) + " Bad checksum from IMU1-1\n" +  //
                                 "SERREP " + stamp(t2) + " p:1 l:00:05 i:12:34 h:11 01 c:b4\n" + "SERERR " +
                                 stamp(t2) + " Reply not pending for IMU1-0\n" +  //
                                 "SERREP " + stamp(t2) + " Nothing received\n";
    EXPECT_EQ(work_.read("serial.log"), expected);
}

}  // namespace
