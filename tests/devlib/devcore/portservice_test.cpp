// Ports on which devices push: frames taken in turn in queued mode, overruns, pushed replies
// that time out; stopping a device, draining a port, link quality.
#include <gtest/gtest.h>

#include <map>
#include <vector>

#include "devlib/serutil.h"
#include "tests/devlib/devcore/devcorerig.h"

namespace {

using dctest::Bytes;
using dctest::device;
using dctest::kCharTime;

class PortService : public dctest::DevcoreRig {
  protected:
    // A record pushing frames of the given data length with echo code 6, armed now.
    DeviceRecord* pusher(int portIndex, int address, int dataBytes, double timeout = 0.5,
                         int type = DEVCORE_TYPE_IMU) {
        DeviceRecord* r = record(portIndex, address, type);
        r->modeWord = 2;
        r->activeReadState = 0;
        r->pushed[0].state = READ_WAITING;
        port(portIndex)->queued = 1;
        devcoreSetReplyPending(r, static_cast<uint8_t>((address << 4) | 6), dataBytes, timeout, now());
        return r;
    }
    // A linked device on port 0 (frames with a five-byte header) pushing samples of 12 bytes.
    DeviceRecord* linkedPusher(int address) {
        DeviceRecord* r = record(0, address, DEVCORE_TYPE_IMU, DEVCORE_RADIO_1024);
        r->modeWord = 2;
        r->pushed[0].state = READ_WAITING;
        r->imuMap.totalBytes = 12;
        return r;
    }
    static sim::StationPush push(double period, int dataBytes = 12) {
        sim::StationPush p;
        p.period = period;
        p.dataBytes = dataBytes;
        return p;
    }
    // Services the port every millisecond until the time given; the results other than 98, in order.
    std::vector<int> serviceUntil(StationPort* p, double until, const std::function<void(int)>& taken = {}) {
        std::vector<int> results;
        while (now() < until) {
            const int r = devcoreServicePort(p);
            if (r != DEV_PENDING) {
                results.push_back(r);
                if (taken) taken(r);
                continue;
            }
            wait(0.001);
        }
        return results;
    }
};

TEST_F(PortService, ABadByteAtTheHeadIsDroppedAndTheFrameBehindItTaken) {
    dctest::Station& s = station(0);
    const int dev = s.bus.addDevice(device(0));
    DeviceRecord* r = pusher(0, 0, 12);
    s.bus.updateFaults(dev, [](sim::StationFaults& f) { f.strayBytes = {0x55}; });
    s.bus.startPushing(dev, now(), push(0.01));
    EXPECT_EQ(serviceUntil(port(0), now() + 0.015), (std::vector<int>{0, 1}));
    EXPECT_EQ(r->pushed[0].state, READ_COMPLETE);
    EXPECT_EQ(Bytes(r->pushed[0].data, r->pushed[0].data + 12),
              (Bytes{0, 1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11}));
    EXPECT_EQ(port(0)->held, 0);
    EXPECT_EQ(r->replyPending, 1) << "queued mode keeps the reply pending for the next frame";
    EXPECT_EQ(r->push.windowReplies, 1);
}

// A frame at the head that fails its check loses its first byte at once, also while the bytes
// are too few yet to tell whether they begin a frame of a device with a longer header.
TEST_F(PortService, AFrameFailingItsCheckLosesItsFirstByteBesideADeviceWithALongerHeader) {
    dctest::Station& s = station(0);
    const int dev = s.bus.addDevice(device(0));
    DeviceRecord* r = pusher(0, 0, 1);
    linkedPusher(1);
    s.bus.updateFaults(dev, [](sim::StationFaults& f) { f.badPushChecksum = 1; });
    s.bus.startPushing(dev, now(), push(0.01, 1));
    wait(0.0105);  // the first frame in, three bytes
    // What the port has: its buffer and what waits to be read into it.
    auto bytesIn = [this] {
        int waiting = 0;
        serutilRxCount(0, &waiting);
        return port(0)->held + waiting;
    };
    ASSERT_EQ(bytesIn(), 3);
    int passes = 0;
    for (int result = 0; result != DEV_PENDING && passes < 10; ++passes) {
        const int before = bytesIn();
        result = devcoreServicePort(port(0));
        if (result != DEV_PENDING) {
            ASSERT_EQ(result, 0) << "pass " << passes;
            ASSERT_EQ(bytesIn(), before - 1) << "a byte dropped, pass " << passes;
        }
    }
    EXPECT_LE(passes, 4) << "the port service waits once the bytes may begin a frame";
    EXPECT_EQ(r->pushed[0].state, READ_WAITING) << "nothing taken for the device";
}

TEST_F(PortService, TwoPushersOnOnePortAreTakenInTurn) {
    dctest::Station& s = station(0);
    const int a = s.bus.addDevice(device(0));
    const int b = s.bus.addDevice(device(1));
    DeviceRecord* ra = pusher(0, 0, 12);
    DeviceRecord* rb = pusher(0, 1, 12);
    const double start = now();
    s.bus.startPushing(a, start, push(0.010));
    s.bus.startPushing(b, start, push(0.007));
    std::map<DeviceRecord*, std::vector<uint8_t>> firstBytes;
    serviceUntil(port(0), start + 0.103, [&](int result) {
        ASSERT_EQ(result, 1);
        for (DeviceRecord* r : {ra, rb}) {
            if (r->pushed[0].state != READ_COMPLETE) continue;
            firstBytes[r].push_back(r->pushed[0].data[0]);
            r->pushed[0].state = READ_WAITING;  // the sample is read
        }
    });
    // Frames at 10, 20, ... 100 ms and at 7, 14, ... 98 ms, each with its own counter.
    std::vector<uint8_t> ten(10), fourteen(14);
    for (int i = 0; i < 10; ++i) ten[i] = static_cast<uint8_t>(i);
    for (int i = 0; i < 14; ++i) fourteen[i] = static_cast<uint8_t>(i);
    EXPECT_EQ(firstBytes[ra], ten);
    EXPECT_EQ(firstBytes[rb], fourteen);
    EXPECT_EQ(ra->failures + rb->failures, 0);
}

// A reply comes behind the frames another device pushed before it: the wait takes the reply and
// leaves every one of those frames, whole, for the port service to give to its device.
TEST_F(PortService, AReplyWaitLeavesTheFramesPushedAheadOfItForTheirDevice) {
    struct Case {
        const char* what;
        bool fallsSilent;  // the neighbour pushes its third frame, whole, and no more
        bool linked;       // a linked device (a five-byte header) pushes on the port too
        std::vector<uint8_t> counters;
    } cases[] = {
        {"the neighbour pushing on", false, false, {0, 1, 2, 3, 4, 5, 6, 7, 8}},
        {"the neighbour silent after its third frame, a linked device on the port", true, true, {0, 1, 2}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        startAfresh();
        dctest::Station& s = station(0);
        const int pushing = s.bus.addDevice(device(0));
        s.bus.addDevice(device(1));
        DeviceRecord* a = pusher(0, 0, 12);
        DeviceRecord* b = record(0, 1, DEVCORE_TYPE_IMU);
        if (c.linked) linkedPusher(2);
        const double start = now();
        s.bus.startPushing(pushing, start, push(0.002));
        if (c.fallsSilent)
            s.bus.updateFaults(pushing, [start](sim::StationFaults& f) { f.silentFrom = start + 0.0075; });
        wait(0.0065);  // three frames out, the third still on the line
        const uint8_t read[2] = {1, 0};
        ASSERT_EQ(devcoreSendCommand(b, read, 2, 1, 0.05), 1) << lastError();
        uint8_t value = 0;
        EXPECT_EQ(devcoreWaitReply(b, &value), 1) << lastError();
        EXPECT_EQ(value, DEVCORE_TYPE_IMU);
        std::vector<uint8_t> counters;
        serviceUntil(port(0), start + 0.0205, [&](int result) {
            ASSERT_EQ(result, 1);
            counters.push_back(a->pushed[0].data[0]);
            a->pushed[0].state = READ_WAITING;  // the sample is read
        });
        EXPECT_EQ(counters, c.counters) << "frames at 2, 4, ... ms";
        EXPECT_EQ(a->failures, 0);
    }
}

// A frame arriving while the last sample is still untaken waits for at most two passes, or for
// as long as that sample is at most 25 ms old; then the old sample is given up.
TEST_F(PortService, AnUntakenSampleIsGivenUpOnlyWhenOld) {
    for (int type : {DEVCORE_TYPE_IMU, DEVCORE_TYPE_TRANSMITTER}) {
        startAfresh();
        dctest::Station& s = station(0);
        const int dev = s.bus.addDevice(device(0, type));
        DeviceRecord* r = pusher(0, 0, 12, 0.5, type);
        s.bus.startPushing(dev, now(), push(0.010));
        ASSERT_EQ(serviceUntil(port(0), now() + 0.0125), std::vector<int>{1});
        const double firstTaken = r->pushed[0].time;
        // Poll half a millisecond off the grid of the first take, so no poll lands on the 25 ms edge.
        wait(0.0005);
        double secondTaken = 0;
        int overrunsAfter = -1;
        serviceUntil(port(0), firstTaken + 0.040, [&](int result) {
            if (result != 1 || secondTaken != 0) return;
            secondTaken = now();
            overrunsAfter = r->push.overruns;
        });
        if (type == DEVCORE_TYPE_TRANSMITTER) {
            EXPECT_NEAR(secondTaken - firstTaken, 0.0095, 1e-9) << "a transmitter's frames never wait";
            EXPECT_EQ(r->failures, 0);
        } else {
            EXPECT_NEAR(secondTaken - firstTaken, 0.0255, 1e-9);
            EXPECT_EQ(r->failures, 1) << "the old sample given up";
            EXPECT_EQ(overrunsAfter, 0) << "back to 0 when a frame is taken";
        }
    }
}

TEST_F(PortService, OverduePushedRepliesTimeOut) {
    dctest::Station& s = station(0);
    s.bus.addDevice(device(0));
    DeviceRecord* waiting = pusher(0, 0, 12, 0.05);
    DeviceRecord* recovering = pusher(0, 1, 12, 0.05);
    recovering->pushed[0].state = READ_RECOVERY_SENT;
    const double start = now();
    // Until 50 ms have passed nothing changes; the first pass after that times both out.
    while (now() - start <= 0.05) {
        ASSERT_EQ(devcoreServicePort(port(0)), DEV_PENDING);
        EXPECT_EQ(waiting->pushed[0].state, READ_WAITING);
        wait(0.001);
    }
    ASSERT_EQ(devcoreServicePort(port(0)), DEV_PENDING);
    EXPECT_EQ(waiting->pushed[0].state, READ_TIMED_OUT);
    EXPECT_EQ(waiting->pushed[1].state, READ_TIMED_OUT);
    EXPECT_EQ(waiting->attempts, 1);
    EXPECT_EQ(waiting->failures, 1);
    EXPECT_EQ(recovering->pushed[0].state, READ_RECOVERY_TIMED_OUT);
    EXPECT_EQ(recovering->failures, 0);
}

TEST_F(PortService, ARecoveryStepAnsweredIsMarked) {
    dctest::Station& s = station(0);
    const int dev = s.bus.addDevice(device(0));
    DeviceRecord* r = pusher(0, 0, 12);
    r->pushed[0].state = READ_RECOVERY_SENT;
    s.bus.startPushing(dev, now(), push(0.01));
    EXPECT_EQ(serviceUntil(port(0), now() + 0.0125), std::vector<int>{1});
    EXPECT_EQ(r->pushed[0].state, READ_RECOVERY_ANSWERED);
}

TEST_F(PortService, AFrameNoDeviceExpectsIsDroppedByteByByte) {
    dctest::Station& s = station(0);
    const int dev = s.bus.addDevice(device(0));
    DeviceRecord* r = pusher(0, 0, 12);
    r->expectedEcho = 0x0F;  // expects another command's frames (no byte of this frame is 0x0F)
    s.bus.startPushing(dev, now(), push(0.01));
    const std::vector<int> results = serviceUntil(port(0), now() + 0.0125);
    EXPECT_EQ(results, std::vector<int>(14, 0)) << "the 14 bytes of the frame, one by one";
    EXPECT_EQ(port(0)->held, 0);
}

TEST_F(PortService, ACorrinFrameChoosesItsSlotByItsEcho) {
    dctest::Station& s = station(0);
    const int dev = s.bus.addDevice(device(0, DEVCORE_TYPE_CORRIN));
    DeviceRecord* r = pusher(0, 0, 0, 0.5, DEVCORE_TYPE_CORRIN);
    r->imuMap.totalBytes = 8;
    r->urmMap.totalBytes = 4;
    sim::StationPush combined = push(0.01, 12);
    combined.code = 0x0A;
    s.bus.startPushing(dev, now(), combined);
    EXPECT_EQ(serviceUntil(port(0), now() + 0.0125), std::vector<int>{1});
    EXPECT_EQ(r->pushed[0].state, READ_COMPLETE);
    EXPECT_EQ(r->pushed[1].state, READ_COMPLETE);
    EXPECT_EQ(Bytes(r->pushed[1].data, r->pushed[1].data + 4), (Bytes{8, 9, 10, 11})) << "the URM part";
    EXPECT_EQ(r->expectedEcho, 0x0A);
    EXPECT_EQ(r->push.windowReplies, 1);

    sim::StationPush urmOnly = push(0.01, 4);
    urmOnly.code = 0x0E;
    s.bus.startPushing(dev, now(), urmOnly);
    r->pushed[1].state = READ_WAITING;
    EXPECT_EQ(serviceUntil(port(0), now() + 0.0125), std::vector<int>{1});
    EXPECT_EQ(r->pushed[1].state, READ_COMPLETE);
    EXPECT_EQ(r->push.windowReplies, 1) << "a URM frame is no IMU sample";
}

TEST_F(PortService, StoppingADevicePingsItWaitsAndDrains) {
    struct Case {
        const char* what;
        int kind;
        int stationType;
        int multiplier;
        size_t pings;
        double sleep;
    };
    const Case cases[] = {
        {"plain port", DEVCORE_PORT_PLAIN, 0, 1, 100, 100 * kCharTime * 3 * 2},
        {"with a multiplier", DEVCORE_PORT_PLAIN, 0, 2, 100, 100 * kCharTime * 3 * 2 * 2 * 5},
        {"Bluetooth", DEVCORE_PORT_BLUETOOTH, 0, 1, 10, 10 * kCharTime * 3 * 2 * 5},
        {"Bluetooth, station type 62", DEVCORE_PORT_BLUETOOTH, 62, 1, 100, 100 * kCharTime * 3 * 2 * 5},
        {"Bluetooth, station type 21", DEVCORE_PORT_BLUETOOTH, 21, 1, 100, 100 * kCharTime * 3 * 2 * 5},
        {"Bluetooth, station type 66", DEVCORE_PORT_BLUETOOTH, 66, 1, 10, 10 * kCharTime * 3 * 2 * 5},
    };
    for (const Case& c : cases) {
        startAfresh();
        g_devcore.switches.timingMultiplier = c.multiplier;
        dctest::Station& s = station(0, c.kind);
        const int dev = s.bus.addDevice(device(0));
        s.bus.startPushing(dev, now(), push(0.005));
        DeviceRecord* r = record(0, 0, DEVCORE_TYPE_IMU);
        r->stationType = c.stationType;
        const double start = now();
        EXPECT_EQ(devcoreStopDevice(r), 1) << c.what;
        EXPECT_NEAR(now() - start, c.sleep + 0.05, 1e-9) << c.what << ": the wait, then the drain's";
        EXPECT_EQ(frames(s).size(), c.pings) << c.what;
        EXPECT_FALSE(s.bus.pushing(dev)) << c.what;
        EXPECT_EQ(r->linkState, 100) << c.what;
    }
}

TEST_F(PortService, ADeviceThatGoesOnPushingIsNotStopped) {
    dctest::Station& s = station(0);
    const int dev = s.bus.addDevice(device(0));
    sim::StationPush p = push(0.005);
    p.stubbornPings = -1;
    s.bus.startPushing(dev, now(), p);
    DeviceRecord* r = record(0, 0, DEVCORE_TYPE_IMU);
    EXPECT_EQ(devcoreStopDevice(r), 0);
    EXPECT_EQ(r->linkState, -1);
    EXPECT_EQ(devcoreDrainPort(port(0)), 0);
    s.bus.failHostWrites(1);
    EXPECT_EQ(devcoreStopDevice(r), 0);
    EXPECT_EQ(lastError(), "Write failed on COM1 (Write failed on COM1 (Input/output error))");
    EXPECT_EQ(port(0)->writeErrors, 1);
}

TEST_F(PortService, LinkQualityAgainstItsFailureLimits) {
    struct Case {
        const char* what;
        int mode;
        int linkKind;
        int attempts;
        int failures;
        int result;
        int linkState;
        const char* text;
    };
    const Case cases[] = {
        {"counting on", 0, 0, 99, 20, 1, -1, ""},
        {"a direct device within 20 at 100", 0, 0, 100, 20, 1, 80, ""},
        {"a direct device past 20", 0, 0, 100, 21, 0, 79, "Device communication error for IMU1-0"},
        {"a linked device within 70", 0, DEVCORE_RADIO_2048, 100, 70, 1, 30, ""},
        {"a linked device past 70, early", 0, DEVCORE_RADIO_2048, 50, 71, 0, 0, ""},
        {"pushing within 99", 2, 0, 100, 99, 1, 1, ""},
        {"pushing past 99", 2, 0, 150, 100, 0, 33, "Device communication error for IMU1-0"},
        {"failures without attempts", 0, 0, 0, 21, 0, 0, "Device communication error for IMU1-0"},
        {"truncated, not rounded", 0, 0, 100, 13, 1, 87, ""},
        {"57 of 100", 0, 0, 100, 43, 0, 57, "Device communication error for IMU1-0"},
    };
    for (const Case& c : cases) {
        devcoreResetForTests();
        devcoreClearError();
        DeviceRecord* r = record(0, 0, DEVCORE_TYPE_IMU, c.linkKind);
        r->modeWord = c.mode;
        r->attempts = c.attempts;
        r->failures = c.failures;
        EXPECT_EQ(devcoreLinkQuality(r), c.result) << c.what;
        EXPECT_EQ(r->linkState, c.linkState) << c.what;
        EXPECT_EQ(lastError(), c.text) << c.what;
        const bool restarted = c.attempts >= 100 || c.result == 0;
        EXPECT_EQ(r->attempts, restarted ? 0 : c.attempts) << c.what;
    }
    // With every communication error to be reported, a good link with failures says so too.
    devcoreResetForTests();
    devcoreClass(CLASS_HUBS).flags = DEVCORE_HUBS_REPORT_ERRORS;
    DeviceRecord* r = record(0, 0, DEVCORE_TYPE_IMU, DEVCORE_RADIO_2048);
    r->attempts = 100;
    r->failures = 2;
    EXPECT_EQ(devcoreLinkQuality(r), 1);
    EXPECT_EQ(lastError(), "Device communication error for IMU1-0");
}

}  // namespace
