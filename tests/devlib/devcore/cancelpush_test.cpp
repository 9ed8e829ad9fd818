// Cancelling push mode: a soft pass stops a pusher; on a port that will not go quiet the hard
// pass sends everything the port may still hear, in order, and gives up after four passes.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "tests/devlib/devcore/devcorerig.h"

namespace {

using dctest::Bytes;
using dctest::device;

// Consecutive equal frames at one speed, counted.
struct FrameRun {
    Bytes bytes;
    int baud;
    int count;
    // Comparing whole vectors of runs with EXPECT_EQ needs this operator, and the speed is part of
    // it: the same bytes sent at another speed are a different run.
    bool operator==(const FrameRun& o) const {
        return bytes == o.bytes && baud == o.baud && count == o.count;
    }
};

// GoogleTest prints mismatching runs through this operator. The stream goes back to decimal after
// each byte so that the speed is not printed in hex.
std::ostream& operator<<(std::ostream& os, const FrameRun& r) {
    os << r.count << " x";
    for (uint8_t b : r.bytes) os << ' ' << std::hex << int(b) << std::dec;
    return os << " at " << r.baud;
}

// Only neighbouring frames are merged and pauses between them are ignored, so two bursts of 100
// equal frames in a row come out as one run of 200. Order is kept, which lets a test check a whole
// sequence at once.
std::vector<FrameRun> runs(const std::vector<sim::StationFrame>& frames) {
    std::vector<FrameRun> out;
    for (const auto& f : frames) {
        if (!out.empty() && out.back().bytes == f.bytes && out.back().baud == f.hostBaud)
            ++out.back().count;
        else
            out.push_back({f.bytes, f.hostBaud, 1});
    }
    return out;
}

// The last byte of each frame brings the sum to a multiple of 256: A5 + 02 + 0B + 03 + 4B is
// 0x100. In the two three-byte stop frames the high half of the second byte is the address, 1 or
// 0.
const Bytes kDivider3 = {0xA5, 0x02, 0x0B, 0x03, 0x4B};
const Bytes kDivider8 = {0xA5, 0x02, 0x0B, 0x08, 0x46};
const Bytes kStop1 = {0xA5, 0x10, 0x4B};
const Bytes kStop0 = {0xA5, 0x00, 0x5B};

class CancelPush : public dctest::DevcoreRig {
  protected:
    // A device at address 0 pushing every 5 ms, and its record armed for it.
    DeviceRecord* pushingDevice(dctest::Station& s, int stubbornPings) {
        // Both sides are set up: the bus really pushes, and the record and port hold the waiting
        // read, the queued mark and the pending reply that a cancel has to clear. stubbornPings is
        // how many pings the device ignores before it stops; -1 makes it ignore them for good.
        const int dev = s.bus.addDevice(device(0));
        sim::StationPush p;
        p.period = 0.005;
        p.stubbornPings = stubbornPings;
        s.bus.startPushing(dev, now(), p);
        DeviceRecord* r = record(0, 0, DEVCORE_TYPE_IMU);
        r->modeWord = 2;
        r->autoComplete = 1;
        r->pushed[0].state = READ_WAITING;
        port(0)->queued = 1;
        devcoreSetReplyPending(r, 0x06, 12, 0.5, now());
        return r;
    }
};

TEST_F(CancelPush, ASoftPassStopsAPusher) {
    dctest::Station& s = station(0);
    DeviceRecord* r = pushingDevice(s, 0);
    wait(0.02);
    EXPECT_EQ(devcoreCancelPush(port(0), 0), 1) << lastError();
    EXPECT_FALSE(s.bus.pushing(0));
    // The burst is 100 pings long even though this device ignores none of them.
    EXPECT_EQ(runs(frames(s)), (std::vector<FrameRun>{{kStop0, 115200, 100}}));
    EXPECT_EQ(r->push.pushActive, 0);
    EXPECT_EQ(r->autoComplete, 0);
    EXPECT_EQ(r->replyPending, 0);
    EXPECT_EQ(r->pushed[0].state, READ_CANCELLED);
    // The second pushed slot was not armed here, yet the cancel marks it as well.
    EXPECT_EQ(r->pushed[1].state, READ_CANCELLED);
    EXPECT_EQ(port(0)->queued, 0);
    EXPECT_EQ(port(0)->replyPending, 0);
}

TEST_F(CancelPush, ANoisyPortIsGivenTheHardPassInOrder) {
    // The device ignores the first 150 pings: the first stop at address 0 fails, the second works.
    dctest::Station& s = station(0);
    pushingDevice(s, 150);
    wait(0.02);
    EXPECT_EQ(devcoreCancelPush(port(0), 1), 1) << lastError();
    // Pings 1 to 100 at address 0 are all ignored. The second burst carries numbers 101 to 200,
    // and the device gives in at the 151st, so both bursts show as one run of 200.
    EXPECT_EQ(
        runs(frames(s)),
        (std::vector<FrameRun>{
            {kDivider3, 230400, 1}, {kDivider8, 230400, 1}, {kStop1, 115200, 100}, {kStop0, 115200, 200}}));
    EXPECT_FALSE(s.bus.pushing(0));
    EXPECT_EQ(port(0)->baud, 115200) << "back to the normal speed";
}

TEST_F(CancelPush, APortThatNeverGoesQuietFailsAfterFourPasses) {
    dctest::Station& s = station(0);
    pushingDevice(s, -1);
    wait(0.02);
    // The log already holds line changes from the set-up, so the pulse search below starts from
    // this size.
    const size_t linesAtStart = s.bus.lineLog().size();
    EXPECT_EQ(devcoreCancelPush(port(0), 1), 0);

    std::vector<FrameRun> pass = {
        {kDivider3, 230400, 1}, {kDivider8, 230400, 1}, {kStop1, 115200, 100}, {kStop0, 115200, 200}};
    // Passes one and two send the plain sequence, passes three and four add five radio bursts.
    // Neighbouring passes don't merge, because one ends at 115200 and the next begins at 230400.
    std::vector<FrameRun> expected = pass;
    expected.insert(expected.end(), pass.begin(), pass.end());
    // From the third pass on, the radio stops: kind 1024 at 0, kind 2048 at 3, 5, 7 and 9.
    std::vector<FrameRun> radio = pass;
    for (const Bytes& b :
         {Bytes{0xB4, 0x04, 0x00, 0x48}, Bytes{0xB4, 0x04, 0x30, 0x18}, Bytes{0xB4, 0x04, 0x50, 0xF8},
          Bytes{0xB4, 0x04, 0x70, 0xD8}, Bytes{0xB4, 0x04, 0x90, 0xB8}})
        radio.push_back({b, 115200, 100});
    expected.insert(expected.end(), radio.begin(), radio.end());
    expected.insert(expected.end(), radio.begin(), radio.end());
    EXPECT_EQ(runs(frames(s)), expected);

    // Each pass ends with the trigger high for 40 ms after a 1.1 s pause.
    const auto log = s.bus.lineLog();
    std::vector<double> pulses;
    // A pulse is an RTS-on entry directly followed by an RTS-off entry, and its width is the
    // difference of their times. The bound i + 1 keeps the pair inside the log.
    for (size_t i = linesAtStart; i + 1 < log.size(); ++i) {
        if (log[i].line == "RTS" && log[i].on && log[i + 1].line == "RTS" && !log[i + 1].on)
            pulses.push_back(log[i + 1].time - log[i].time);
    }
    ASSERT_EQ(pulses.size(), 4u);
    for (double width : pulses) EXPECT_NEAR(width, 0.04, 1e-9);
}

TEST_F(CancelPush, AQuietPortNeedsNoHardPass) {
    dctest::Station& s = station(0);
    s.bus.addDevice(device(0));
    EXPECT_EQ(devcoreCancelPush(port(0), 1), 1);
    // The short wait lets a late frame show up before the list is checked for being empty.
    wait(0.01);
    EXPECT_TRUE(frames(s).empty());
}

TEST_F(CancelPush, AVsdpDeviceIsStoppedEvenWhenNotPushing) {
    devcoreInitClassLists();
    dctest::Station& s = station(0);
    s.bus.addDevice(device(0, DEVCORE_TYPE_VSDP));
    DeviceRecord* chip = record(0, 0, DEVCORE_TYPE_VSDP);
    devcoreAddToClass(&devcoreClass(CLASS_VSDP), chip);
    devcoreClass(CLASS_IMUS).readPending = 1;
    g_devcore.acquisition.syncCycleIndex = 3;
    // With no port given, the cancel still reaches the chip through its class list, and it also
    // clears the read pending on the IMU class and the sync cycle index.
    EXPECT_EQ(devcoreCancelPush(nullptr, 0), 1);
    EXPECT_EQ(runs(frames(s)), (std::vector<FrameRun>{{kStop0, 115200, 100}}));
    EXPECT_EQ(devcoreClass(CLASS_IMUS).readPending, 0);
    EXPECT_EQ(g_devcore.acquisition.syncCycleIndex, 0);
}

TEST_F(CancelPush, AnAsleepDeviceIsLeftAsItIs) {
    dctest::Station& s = station(0);
    DeviceRecord* r = pushingDevice(s, 0);
    // The state is changed after arming, so autoComplete is still 1 and would be cleared if the
    // cancel treated this record like a pushing one.
    r->pushed[0].state = READ_ASLEEP;
    s.bus.updateFaults(0, [](sim::StationFaults& f) { f.silent = true; });
    EXPECT_EQ(devcoreCancelPush(port(0), 0), 1);
    EXPECT_EQ(r->pushed[0].state, READ_ASLEEP);
    EXPECT_EQ(r->autoComplete, 1);
}

TEST_F(CancelPush, ACommandOnAQueuedPortCancelsFirst) {
    dctest::Station& s = station(0);
    DeviceRecord* r = pushingDevice(s, 0);
    wait(0.02);
    const uint8_t read[2] = {1, 0};
    uint8_t value = 0;
    // pushingDevice() left the port marked as queued, so the command has to stop the pushing
    // before its own exchange. The value read back is the device type, which shows that the reply
    // was not mixed up with pushed data.
    EXPECT_EQ(devcoreCommand(r, read, 2, &value, 1, 0.05), 1) << lastError();
    EXPECT_EQ(value, DEVCORE_TYPE_IMU);
    EXPECT_FALSE(s.bus.pushing(0));
}

}  // namespace
