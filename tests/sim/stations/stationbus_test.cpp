// The simulated station in-process, on a clock of the test's own: frames found on the wire,
// replies at line rate, speeds, power, NVRAM, 16-bit registers, CRC, the hub's quirks, linked
// devices, pushing and the faults.
#include <gtest/gtest.h>
#include <sys/ioctl.h>

#include <vector>

#include "devlib/devcore/frames.h"
#include "devlib/devutil.h"
#include "sim/stations/camera.h"
#include "sim/stations/personalities.h"
#include "sim/stations/stationbus.h"

namespace {

using Bytes = std::vector<uint8_t>;

constexpr double kChar = 10.0 / 115200;
constexpr uint8_t kImu = 1;  // the type the devices below report in register 0

struct Timed {
    double time;
    uint8_t value;
};

// Drives a bus event by event: the host's bytes arrive whole at the bench's time, and each byte
// the devices send is collected with the time it reaches the host.
struct BusBench {
    explicit BusBench(const sim::StationBusConfig& cfg = {}) : bus(cfg) {}

    std::vector<Timed> send(const Bytes& bytes, double after = 0.01) {
        bus.hostBytes(bytes.data(), bytes.size(), t, baud);
        return run(after);
    }
    // Steps from one bus event to the next rather than in fixed ticks, so a byte's recorded time
    // is exactly the event that delivered it. The tests compare these times to within 1e-12 s.
    std::vector<Timed> run(double seconds) {
        const double end = t + seconds;
        std::vector<Timed> got;
        std::vector<uint8_t> out;
        // A bus that kept reporting events at the same time would loop here forever; the guard
        // turns that into a failed expectation.
        for (int guard = 0; guard < 1000000; ++guard) {
            const double next = bus.nextEventTime(t);
            if (next > end) break;
            t = std::max(t, next);
            out.clear();
            bus.advance(t, out);
            for (uint8_t b : out) got.push_back({t, b});
        }
        // The clock moves to the end of the window even if the last event came earlier, so
        // successive calls are spaced by the full time asked for.
        t = end;
        return got;
    }
    static Bytes bytes(const std::vector<Timed>& timed) {
        Bytes b;
        for (const Timed& x : timed) b.push_back(x.value);
        return b;
    }
    Bytes sendBytes(const Bytes& frame, double after = 0.01) { return bytes(send(frame, after)); }

    sim::StationBus bus;
    double t = 10.0;
    // Handed to the bus with each send. Changing it alone tells the bus nothing until the next
    // send; hostSpeedChanged is the way to change speed without bytes.
    int baud = 115200;
};

// A direct frame with its checksum.
Bytes direct(Bytes body) {
    // The start byte goes in first because the checksum covers it. The body's first byte holds the
    // address in its high four bits and the command in its low ones: {0x21, 7} asks address 2 for
    // register 7.
    body.insert(body.begin(), DEVCORE_DIRECT_START);
    body.push_back(devcoreFrameChecksum(body.data(), static_cast<int>(body.size())));
    return body;
}

// A reply with the short header: echo, data and a checksum when there are data.
Bytes shortReply(uint8_t echo, Bytes data = {}) {
    Bytes r = data;
    r.insert(r.begin(), echo);
    // An echo alone carries no checksum. With data, the sum from the echo on comes to zero: 0x01 +
    // 0x01 + 0xFE = 0x100.
    if (!data.empty()) r.push_back(devcoreFrameChecksum(r.data(), static_cast<int>(r.size())));
    return r;
}

sim::StationDeviceConfig device(uint8_t address, int type = 1) {
    sim::StationDeviceConfig c;
    c.address = address;
    c.type = type;
    return c;
}

TEST(StationBus, RepliesLeaveAtTheLineRate) {
    BusBench b;
    sim::StationDeviceConfig cfg = device(2);
    cfg.registers = {{7, 0x5C}};
    b.bus.addDevice(cfg);
    const double sent = b.t;
    const auto reply = b.send(direct({0x21, 7}));
    ASSERT_EQ(BusBench::bytes(reply), shortReply(0x21, {0x5C}));
    // The host's own bytes take no line time here, so byte i is complete i + 1 characters after
    // the send: about 87, 174 and 260 µs for these three.
    for (size_t i = 0; i < reply.size(); ++i) EXPECT_NEAR(reply[i].time - sent, (i + 1) * kChar, 1e-12) << i;
    EXPECT_EQ(b.sendBytes(direct({0x20})), Bytes{0x20}) << "ping: the echo alone";
    EXPECT_EQ(b.bus.frames().size(), 2u);
    EXPECT_EQ(b.bus.frames()[0].bytes, direct({0x21, 7}));
    EXPECT_EQ(b.bus.frames()[0].hostBaud, 115200);
    // Devices are named by the order they were added, not by address: this one is at address 2 but
    // has index 0. The ping's echo counts as a reply.
    EXPECT_EQ(b.bus.repliesSent(0), 2u);
}

TEST(StationBus, FramesAreHuntedOnTheWire) {
    struct Case {
        const char* what;
        Bytes wire;
        Bytes reply;
        size_t frames;
    };
    // The second case sums to 0x14B over its four bytes, so only the 0xA5 is dropped and the hunt
    // finds the good frame that starts at the last of them. In the fourth, 0xA5 + 0x09 + 0x52 is
    // 0x100, so the checksum is right and it is the command code alone that disqualifies it.
    const Case cases[] = {
        {"noise before a frame", {0x00, 0x13, 0xFF, 0xA5, 0x00, 0x5B}, {0x00}, 1},
        {"a frame not summing to zero loses its first byte", {0xA5, 0x01, 0x00, 0xA5, 0x00, 0x5B}, {0x00}, 1},
        {"a frame to an absent device is seen but not answered", {0xA5, 0x50, 0x0B}, {}, 1},
        {"an unknown command is no frame", {0xA5, 0x09, 0x52}, {}, 0},
        {"two frames back to back",
         {0xA5, 0x00, 0x5B, 0xA5, 0x01, 0x00, 0x5A},
         {0x00, 0x01, kImu, static_cast<uint8_t>(0x100 - 0x01 - kImu)},
         2},
    };
    for (const Case& c : cases) {
        BusBench b;
        b.bus.addDevice(device(0));
        EXPECT_EQ(b.sendBytes(c.wire), c.reply) << c.what;
        EXPECT_EQ(b.bus.frames().size(), c.frames) << c.what;
    }
}

TEST(StationBus, AFrameArrivingInPiecesIsTakenWhole) {
    BusBench b;
    b.bus.addDevice(device(0));
    const Bytes frame = direct({0x01, 0x00});
    // The two halves arrive 10 ms apart, so the bus has to keep a partial frame between writes and
    // must not give it up within that gap.
    EXPECT_TRUE(b.sendBytes({frame[0], frame[1]}).empty());
    EXPECT_EQ(b.sendBytes({frame[2], frame[3]}), shortReply(0x01, {kImu}));
}

TEST(StationBus, DevicesAnswerOnlyAtTheirOwnSpeed) {
    BusBench b;
    sim::StationDeviceConfig fast = device(0);
    fast.baud = 230400;
    b.bus.addDevice(fast);
    EXPECT_TRUE(b.sendBytes(direct({0x00})).empty()) << "at 115200 the device hears nothing";
    b.baud = 230400;
    const double sent = b.t;
    const auto echo = b.send(direct({0x00}));
    ASSERT_EQ(BusBench::bytes(echo), Bytes{0x00});
    EXPECT_NEAR(echo[0].time - sent, 10.0 / 230400, 1e-12) << "at its own line rate";
}

TEST(StationBus, WhatADeviceSendsWhileTheHostListensAtAnotherSpeedIsGarbage) {
    Bytes heard[2];
    for (Bytes& h : heard) {
        BusBench b;
        b.bus.addDevice(device(0));
        // The reply is held for 5 ms and the host's speed changes after 1 ms, so the whole reply
        // leaves while the host listens at the wrong speed.
        b.bus.updateFaults(0, [](sim::StationFaults& f) { f.replyDelayUs = 5000; });
        b.send(direct({0x01, 0x00}), 0.001);
        b.baud = 230400;  // the host changes speed before the reply leaves
        // The single byte serves to bring the new speed to the bus; it begins no frame and so adds
        // no reply. The default 10 ms window then covers the delayed reply.
        h = b.sendBytes({0x00});
    }
    const Bytes reply = shortReply(0x01, {kImu});
    ASSERT_EQ(heard[0].size(), reply.size());
    for (size_t i = 0; i < reply.size(); ++i) EXPECT_NE(heard[0][i], reply[i]) << i;
    // Both runs start from a fresh bus and must produce the same garbage, so a test that depends
    // on corrupted bytes stays repeatable.
    EXPECT_EQ(heard[0], heard[1]) << "seeded";
}

TEST(StationBus, TheHostMayChangeItsSpeedWithoutSending) {
    const Bytes reply = shortReply(0x01, {kImu});
    // In both rounds the host leaves 115200 at 1 ms, and in the second it returns at once. The
    // reply leaves at 5 ms, so a passing change does no harm: what counts is the speed in force
    // when the bytes go out.
    for (int listening : {230400, 115200}) {
        BusBench b;
        b.bus.addDevice(device(0));
        b.bus.updateFaults(0, [](sim::StationFaults& f) { f.replyDelayUs = 5000; });
        b.send(direct({0x01, 0x00}), 0.001);
        b.bus.hostSpeedChanged(230400, b.t);
        b.bus.hostSpeedChanged(listening, b.t);
        const Bytes heard = BusBench::bytes(b.run(0.01));
        if (listening == 115200)
            EXPECT_EQ(heard, reply) << "back at the device's speed in time";
        else
            EXPECT_NE(heard, reply);
    }
}

TEST(StationBus, DtrPowersTheDevicesAfterABoot) {
    sim::StationBusConfig cfg;
    cfg.bootSeconds = 0.004;
    BusBench b(cfg);
    b.bus.addDevice(device(0));
    EXPECT_EQ(b.bus.deviceLines(), TIOCM_CTS | TIOCM_DSR | TIOCM_CAR);
    b.bus.hostLineChanged(TIOCM_DTR, false, b.t);
    EXPECT_FALSE(b.bus.powered());
    EXPECT_EQ(b.bus.deviceLines(), 0);
    EXPECT_TRUE(b.sendBytes(direct({0x00})).empty()) << "silent while off";
    const double on = b.t;
    b.bus.hostLineChanged(TIOCM_DTR, true, on);
    // This ping is sent at the moment of power-on and its window ends 1 ms into the 4 ms boot. The
    // next 3 ms complete the boot, so the ping after that is answered.
    EXPECT_TRUE(b.sendBytes(direct({0x00}), 0.001).empty()) << "still booting";
    b.run(0.003);
    EXPECT_EQ(b.sendBytes(direct({0x00})), Bytes{0x00});
    b.bus.hostLineChanged(TIOCM_RTS, true, b.t);
    // Replaces the set of lines the bus reports, which until now followed the power. It adds
    // nothing to the line log, which holds only the host's three changes.
    b.bus.setDeviceLines(TIOCM_CTS);
    EXPECT_EQ(b.bus.deviceLines(), TIOCM_CTS);

    const auto log = b.bus.lineLog();
    ASSERT_EQ(log.size(), 3u);
    EXPECT_EQ(log[0].line, "DTR");
    EXPECT_FALSE(log[0].on);
    EXPECT_EQ(log[1].line, "DTR");
    EXPECT_EQ(log[1].time, on);
    EXPECT_EQ(log[2].line, "RTS");
    EXPECT_TRUE(log[2].on);
}

TEST(StationBus, NvramByCommandsThreeAndFour) {
    BusBench b;
    sim::StationDeviceConfig cfg = device(0);
    cfg.nvramBlocks = 2;  // 128 bytes
    // Nine bytes are given for a memory of two 64-byte blocks. Register 3 reports the number of
    // blocks, not of bytes.
    cfg.nvram = {1, 2, 3, 4, 5, 6, 7, 8, 9};
    b.bus.addDevice(cfg);
    EXPECT_EQ(b.bus.registers(0)[3], 2);
    // The payload is the offset, low byte first, and then the count: four bytes from offset 5 are
    // 6, 7, 8 and 9. A write has the same layout with its data following, and is answered by the
    // echo alone.
    EXPECT_EQ(b.sendBytes(direct({0x03, 5, 0, 4})), shortReply(0x03, {6, 7, 8, 9}));
    EXPECT_EQ(b.sendBytes(direct({0x04, 0x10, 0, 3, 0xA, 0xB, 0xC})), Bytes{0x04});
    EXPECT_EQ(b.bus.nvram(0)[0x12], 0xC);
    struct Refused {
        const char* what;
        Bytes frame;
    };
    // Each frame breaks one rule. Bytes 6 to 8 cross from one row of eight into the next, and 127
    // + 2 is 129, past the 128 bytes. The five bytes at 0x20 stay within their row and the memory,
    // so it is their number that is refused.
    const Refused refused[] = {
        {"a write across an 8-byte boundary", direct({0x04, 6, 0, 3, 1, 2, 3})},
        {"a write past the end", direct({0x04, 127, 0, 2, 1, 2})},
        {"five bytes", direct({0x04, 0x20, 0, 5, 1, 2, 3, 4, 5})},
    };
    for (const Refused& r : refused) EXPECT_TRUE(b.sendBytes(r.frame).empty()) << r.what;
    // A refusal is silent on the wire, so this counter is what tells a refused write from a frame
    // that was never recognized.
    EXPECT_EQ(b.bus.refusedNvramWrites(0), 3);
    EXPECT_TRUE(b.sendBytes(direct({0x03, 126, 0, 4})).empty()) << "a read past the end";
    EXPECT_TRUE(b.sendBytes(direct({0x03, 0, 0, 0})).empty()) << "a read of no bytes";
    // The first refused write began at offset 6 and would have put a 1 there; a refusal must not
    // store even the part that fits.
    EXPECT_EQ(b.bus.nvram(0)[6], 7) << "nothing refused was written";
}

TEST(StationBus, SixteenBitRegistersAndTheirCrc) {
    BusBench b;
    b.bus.addDevice(device(0, 16));
    // Values travel high byte first, and the replies to these commands carry a 0 ahead of any
    // value. A write is therefore answered with that 0 and a checksum, not with the bare echo of
    // an 8-bit register write.
    EXPECT_EQ(b.sendBytes(direct({0x0A, 5, 0x12, 0x34})), shortReply(0x0A, {0}));
    EXPECT_EQ(b.bus.register16(0, 5), 0x1234);
    EXPECT_EQ(b.sendBytes(direct({0x0B, 5})), shortReply(0x0B, {0, 0x12, 0x34}));
    EXPECT_EQ(b.sendBytes(direct({0x0C, 5})), shortReply(0x0C, {0, 0x12, 0x34}));
    EXPECT_EQ(b.sendBytes(direct({0x0D, 6, 0, 7})), shortReply(0x0D, {0}));

    // Register 4 bit 0x02 guards the replies of codes 6, 10, 13 and 14 with CRC-16.
    EXPECT_EQ(b.sendBytes(direct({0x02, 4, 0x02})), Bytes{0x02});
    // The same write as before now gives four bytes instead of three: echo, 0 and a two-byte CRC
    // in place of the one-byte checksum. The CRC check runs over the whole reply, its own two
    // bytes included.
    const Bytes crcReply = b.sendBytes(direct({0x0A, 5, 0x00, 0x01}));
    ASSERT_EQ(crcReply.size(), 4u);
    EXPECT_EQ(devutilCrc16Check(crcReply.data(), 4), 1);
    EXPECT_EQ(b.sendBytes(direct({0x0B, 5})), shortReply(0x0B, {0, 0x00, 0x01}))
        << "code 11 keeps its checksum";
}

TEST(StationBus, TheSecondKindOfHubTakesItsRegisterWriteWithAPadByte) {
    BusBench b;
    b.bus.addDevice(device(1, 15));
    // 0x92 is address 1 with command 2 and bit 7 set. The pad byte comes before the register
    // number, so this stores 0x20 in register 0x10, and the echo comes back with bit 7 still set.
    EXPECT_EQ(b.sendBytes(direct({0x92, 0x00, 0x10, 0x20})), Bytes{0x92});
    EXPECT_EQ(b.bus.registers(0)[0x10], 0x20);
    EXPECT_EQ(b.sendBytes(direct({0x11, 0x10})), shortReply(0x11, {0x20})) << "reads as usual";
    EXPECT_TRUE(b.sendBytes(direct({0x12, 0x10, 0x20})).empty()) << "a write without bit 7 is not its";
}

TEST(StationBus, LinkedDevicesAnswerLinkedFramesWithTheirLinkId) {
    BusBench b;
    sim::StationDeviceConfig cfg = device(1);
    cfg.linkKind = 1024;
    cfg.linkId = 0x1234;
    b.bus.addDevice(cfg);
    b.bus.addDevice(device(1));  // a direct device at the same address hears only 0xA5 frames
    // The length byte counts the whole frame, so three is added for the start byte, the length
    // itself and the checksum: a four-byte body gives 7. It must be in place before the checksum
    // is taken.
    auto linked = [](Bytes body) {
        body.insert(body.begin(), {DEVCORE_LINKED_START, static_cast<uint8_t>(body.size() + 3)});
        body.push_back(devcoreFrameChecksum(body.data(), static_cast<int>(body.size())));
        return body;
    };
    // Read register 0: length 7, the link ID after the payload; the long header answers.
    const Bytes reply = b.sendBytes(linked({0x11, 0x00, 0x12, 0x34}));
    // The count of 5 covers the link ID, echo, data and checksum. The checksum leaves the header
    // out and starts at the echo: 0x11 + 0x01 + 0xEE = 0x100. A reply without data has no
    // checksum, which is why the ping below counts only 3.
    Bytes expected{0x00, 0x05, 0x12, 0x34, 0x11, 0x01, 0xEE};
    EXPECT_EQ(reply, expected);
    EXPECT_EQ(b.bus.repliesSent(1), 0u);
    EXPECT_TRUE(b.sendBytes(linked({0x11, 0x00, 0x43, 0x21})).empty()) << "another link ID";
    // A ping carries no link ID; its header alone is the reply.
    EXPECT_EQ(b.sendBytes(linked({0x10})), (Bytes{0x00, 0x03, 0x12, 0x34, 0x10}));
    // The short-reply flag in the length byte asks for the short header.
    Bytes shortFlag = linked({0x15, 0x12, 0x34});
    // Setting the flag turns the length 6 into 0x86. The checksum covers that byte, so it has to
    // be worked out again or the frame would not be recognized.
    shortFlag[1] |= 0x80;
    shortFlag.back() = 0;
    shortFlag.back() = devcoreFrameChecksum(shortFlag.data(), static_cast<int>(shortFlag.size()) - 1);
    b.sendBytes(shortFlag);  // code 5 is no command of this device
    // The bus records every well-formed linked frame, including the one for another link ID and
    // the one nobody answers.
    EXPECT_EQ(b.bus.frames().size(), 4u);
}

TEST(StationBus, APusherPushesUntilAPingStopsIt) {
    BusBench b;
    b.bus.addDevice(device(3));
    sim::StationPush p;
    // Frames fall due 10 and 20 ms after the start, so a 25 ms run holds exactly two. Their data
    // count up from the frame's number, 0 to 3 and then 1 to 4, so the checksums differ.
    p.period = 0.01;
    p.dataBytes = 4;
    const double start = b.t;
    b.bus.startPushing(0, start, p);
    const auto pushed = b.run(0.025);
    ASSERT_EQ(pushed.size(), 12u) << "two frames of echo, 4 bytes and the checksum";
    EXPECT_EQ(BusBench::bytes(pushed), (Bytes{0x36, 0, 1, 2, 3, 0xC4, 0x36, 1, 2, 3, 4, 0xC0}));
    EXPECT_NEAR(pushed[0].time - start, 0.01 + kChar, 1e-12);
    EXPECT_NEAR(pushed[6].time - start, 0.02 + kChar, 1e-12);
    // Sent at 25 ms with a 1 ms window, so the echo arrives alone, ahead of the push that would
    // have come at 30 ms.
    EXPECT_EQ(b.sendBytes(direct({0x30}), 0.001), Bytes{0x30});
    EXPECT_FALSE(b.bus.pushing(0));
    EXPECT_TRUE(b.run(0.05).empty());
    EXPECT_EQ(b.bus.pushFramesSent(0), 2u);
}

TEST(StationBus, AStubbornPusherIgnoresItsPings) {
    BusBench b;
    b.bus.addDevice(device(0));
    sim::StationPush p;
    // A period of a second keeps pushed frames out of the millisecond windows below, so whatever
    // arrives there is an answer to a ping.
    p.period = 1.0;
    p.stubbornPings = 2;
    b.bus.startPushing(0, b.t, p);
    EXPECT_TRUE(b.sendBytes(direct({0x00}), 0.001).empty());
    EXPECT_TRUE(b.sendBytes(direct({0x00}), 0.001).empty());
    EXPECT_TRUE(b.bus.pushing(0));
    EXPECT_EQ(b.sendBytes(direct({0x00}), 0.001), Bytes{0x00}) << "the third stops it";
    EXPECT_FALSE(b.bus.pushing(0));
    p.stubbornPings = -1;
    b.bus.startPushing(0, b.t, p);
    for (int i = 0; i < 5; ++i) b.sendBytes(direct({0x00}), 0.001);
    EXPECT_TRUE(b.bus.pushing(0)) << "never";
}

TEST(StationBus, PowerStopsPushingAndATurnOnResumesWhatIsConfigured) {
    BusBench b;
    sim::StationDeviceConfig cfg = device(0);
    // Configured pushing waits for power to be turned on: adding the device to a powered bus does
    // not start it, and the off and on below does. startPushing, by contrast, takes effect without
    // a power cycle.
    cfg.pushing = true;
    cfg.push.period = 0.01;
    b.bus.addDevice(cfg);
    EXPECT_TRUE(b.run(0.05).empty()) << "pushes from a power-on";
    b.bus.hostLineChanged(TIOCM_DTR, false, b.t);
    b.bus.hostLineChanged(TIOCM_DTR, true, b.t);
    EXPECT_FALSE(b.run(0.02).empty());
    b.bus.hostLineChanged(TIOCM_DTR, false, b.t);
    EXPECT_FALSE(b.bus.pushing(0));
    EXPECT_TRUE(b.run(0.05).empty());
}

TEST(StationBus, FaultsOnDemand) {
    const Bytes read = direct({0x01, 0x07});
    const Bytes good = shortReply(0x01, {0x5C});
    struct Case {
        const char* what;
        sim::StationFaults faults;
        std::vector<Bytes> replies;  // to three reads in a row
    };
    auto faults = [](auto set) {
        sim::StationFaults f;
        set(f);
        return f;
    };
    Bytes badCheck = good;
    // The checksum 0xA3 becomes 0xF9, while the echo and data stay right.
    badCheck.back() ^= 0x5A;
    // The wrong echo differs from the true one in bit 4, and its checksum is computed for the
    // wrong value, so only a comparison of echoes can reveal it.
    const Bytes otherEcho = shortReply(0x11, {0x5C});
    Bytes stray{0x77, 0x66};
    stray.insert(stray.end(), good.begin(), good.end());
    // The numbers do not all mean the same. dropReply picks one reply by its position, so 2 lets
    // the first through, while badChecksum and wrongEcho say how many replies are spoiled,
    // starting from the first.
    const Case cases[] = {
        {"silent", faults([](auto& f) { f.silent = true; }), {{}, {}, {}}},
        {"silent for one register", faults([](auto& f) { f.silentRegister = 7; }), {{}, {}, {}}},
        {"silent for another register", faults([](auto& f) { f.silentRegister = 8; }), {good, good, good}},
        {"the second reply dropped", faults([](auto& f) { f.dropReply = 2; }), {good, {}, good}},
        {"a bad checksum", faults([](auto& f) { f.badChecksum = 1; }), {badCheck, good, good}},
        {"a wrong echo, its checksum right",
         faults([](auto& f) { f.wrongEcho = 2; }),
         {otherEcho, otherEcho, good}},
        {"stray bytes once",
         faults([](auto& f) {
             f.strayBytes = {0x77, 0x66};
         }),
         {stray, good, good}},
    };
    for (const Case& c : cases) {
        // A fresh bus for each case starts the reply counts again and keeps one case's faults out
        // of the next.
        BusBench b;
        sim::StationDeviceConfig cfg = device(0);
        cfg.registers = {{7, 0x5C}};
        b.bus.addDevice(cfg);
        b.bus.updateFaults(0, [&](sim::StationFaults& f) { f = c.faults; });
        for (size_t i = 0; i < c.replies.size(); ++i)
            EXPECT_EQ(b.sendBytes(read), c.replies[i]) << c.what << " " << i;
    }
}

TEST(StationBus, DelayedAndSplitRepliesKeepTheirTimes) {
    BusBench b;
    b.bus.addDevice(device(0));
    b.bus.updateFaults(0, [](sim::StationFaults& f) {
        f.replyDelayUs = 2000;
        f.splitReplyAt = 1;
        f.splitGapUs = 3000;
    });
    const double sent = b.t;
    const auto reply = b.send(direct({0x01, 0x00}));
    ASSERT_EQ(reply.size(), 3u);
    EXPECT_NEAR(reply[0].time - sent, 0.002 + kChar, 1e-12);
    // The gap comes once, after the first byte, and shifts all that follows: the second byte is
    // due at 5 ms plus two characters, and the third follows it at line rate.
    EXPECT_NEAR(reply[1].time - sent, 0.002 + 0.003 + 2 * kChar, 1e-12);
    EXPECT_NEAR(reply[2].time - sent, 0.002 + 0.003 + 3 * kChar, 1e-12);
}

TEST(StationBus, AWrongLinkIdIsSentOnDemand) {
    BusBench b;
    sim::StationDeviceConfig cfg = device(1);
    cfg.linkKind = 2048;
    cfg.linkId = 0x1234;
    b.bus.addDevice(cfg);
    b.bus.updateFaults(0, [](sim::StationFaults& f) { f.wrongLinkId = 1; });
    const Bytes ping{0xB4, 0x04, 0x10, 0x38};
    // Both bytes of the link ID are changed, 0x12 to 0x47 and 0x34 to 0x61. The fault is used up
    // by one reply, so the second ping gets the true ID.
    EXPECT_EQ(b.sendBytes(ping), (Bytes{0x00, 0x03, 0x12 ^ 0x55, 0x34 ^ 0x55, 0x10}));
    EXPECT_EQ(b.sendBytes(ping), (Bytes{0x00, 0x03, 0x12, 0x34, 0x10}));
}

TEST(StationBus, HostWritesFailOnDemand) {
    sim::StationBus bus;
    bus.failHostWrites(2);
    // Asking uses up one of the failures, so each call stands for one write attempt and is not a
    // free query.
    EXPECT_FALSE(bus.acceptsHostWrite(0));
    EXPECT_FALSE(bus.acceptsHostWrite(0));
    EXPECT_TRUE(bus.acceptsHostWrite(0));
}

}  // namespace

namespace {

TEST(StationBusModule, ABluetoothModuleAnswersItsCommandModeAndTakesFastMode) {
    sim::StationBusConfig cfg;
    cfg.bluetoothModule = true;
    BusBench b(cfg);
    // The module answers neither this early request nor the accepted one below, so only the bus's
    // own flag tells them apart.
    EXPECT_EQ(b.sendBytes({'F', ',', '1', '\r'}), Bytes{});
    EXPECT_FALSE(b.bus.bluetoothFastMode()) << "not before command mode";
    EXPECT_EQ(b.sendBytes({'$', '$', '$'}), (Bytes{'C', 'M', 'D'}));
    EXPECT_EQ(b.bus.bluetoothCommandModes(), 1);
    EXPECT_EQ(b.sendBytes({'F', ',', '1', '\r'}), Bytes{});
    EXPECT_TRUE(b.bus.bluetoothFastMode());

    BusBench plain;
    EXPECT_EQ(plain.sendBytes({'$', '$', '$'}), Bytes{}) << "no module, no answer";
}

TEST(StationBusModule, ACameraSavesItsNvramOnCommand14) {
    BusBench b;
    sim::StationDeviceConfig camera;
    camera.address = 2;
    camera.type = 18;
    // Later calls need the index that addDevice returns. The frames use the addresses instead:
    // 0x2E is command 14 for address 2, and 0x3E the same for address 3.
    const int cam = b.bus.addDevice(camera);
    sim::StationDeviceConfig imu;
    imu.address = 3;
    const int other = b.bus.addDevice(imu);
    Bytes save = {DEVCORE_DIRECT_START, 0x2E};
    save.push_back(devcoreFrameChecksum(save.data(), 2));
    EXPECT_EQ(b.sendBytes(save), Bytes{0x2E});
    EXPECT_EQ(b.bus.nvramSaves(cam), 1u);
    Bytes toImu = {DEVCORE_DIRECT_START, 0x3E};
    toImu.push_back(devcoreFrameChecksum(toImu.data(), 2));
    EXPECT_EQ(b.sendBytes(toImu), Bytes{}) << "only a camera knows it";
    EXPECT_EQ(b.bus.nvramSaves(other), 0u);
}

// A picture request (operation 92) of a camera of build 102 or later: the operation word with
// the word count minus 1, then seven words.
Bytes pictureRequest() {
    // Command 15 for address 0, then eight words of two bytes, low byte first. The 7 is the word
    // count minus 1, with the operation word included in the count.
    Bytes body = {0x0F, 92, 7};
    for (int w = 0; w < 7; ++w) body.insert(body.end(), {static_cast<uint8_t>(w), 0});
    return direct(body);
}

TEST(StationBusModule, ASilentCameraSendsNothingOfItsTransfer) {
    for (bool silent : {false, true}) {
        SCOPED_TRACE(silent ? "silent" : "itself");
        BusBench b;
        b.bus.addDevice(sim::cameraDevice(0, 103));
        b.bus.withCamera(0, [](sim::SimCamera& c) { c.queuePicture(Bytes(2000, 0x55)); });
        ASSERT_EQ(b.sendBytes(pictureRequest()).size(), 14u) << "the reply's five values";
        // Set only after the request has been answered, so both rounds reach the same point and
        // the fault is tested on the transfer alone.
        b.bus.updateFaults(0, [silent](sim::StationFaults& f) { f.silent = silent; });
        // The 'C' asks for the first block. Its 1029 bytes are a three-byte header, 1024 of data
        // and a two-byte CRC, and take about 89 ms at 115200, so the default 10 ms window would
        // cut it short.
        EXPECT_EQ(b.sendBytes({'C'}, 0.2).size(), silent ? 0u : 1029u) << "the first block";
    }
}

TEST(StationBusModule, ACameraGoneDeadInItsAnswerSendsOnlyTheBytesBefore) {
    // Dead after 20 bytes: the reply and six bytes of the first block, the last one at its time.
    BusBench b;
    b.bus.addDevice(sim::cameraDevice(0, 103));
    b.bus.withCamera(0, [](sim::SimCamera& c) {
        c.queuePicture(Bytes(2000, 0x55));
        // The count starts with the reply to the request: its 14 bytes leave 6 for the block.
        c.faults().silentAfterPictureBytes = 20;
    });
    ASSERT_EQ(b.sendBytes(pictureRequest()).size(), 14u);
    const auto block = b.send({'C'}, 0.2);
    ASSERT_EQ(block.size(), 6u);
    EXPECT_EQ(block[0].value, 0x02) << "STX";
    double silentFrom = 0;
    // updateFaults serves here to read: the camera's death shows up in the device's own faults as
    // the time from which it is silent.
    b.bus.updateFaults(0, [&](sim::StationFaults& f) { silentFrom = f.silentFrom; });
    EXPECT_NEAR(silentFrom - block.back().time, kChar, 1e-9) << "the first byte not heard";
    // An acknowledgement would normally bring the next block and 0x18 would cancel the transfer.
    // The ping after them shows that the whole device has gone silent, not just its transfer.
    EXPECT_EQ(b.sendBytes({0x06}), Bytes{}) << "nothing more of the transfer";
    EXPECT_EQ(b.sendBytes({0x18}), Bytes{});
    EXPECT_EQ(b.sendBytes(direct({0x00})), Bytes{}) << "nor a reply";
}

}  // namespace
