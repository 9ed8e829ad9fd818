// The chip interface against the simulated chip on a pseudo-terminal: autodetection at
// every rate and address, register access and its limits, reply faults, and the stream
// with its time-outs and resynchronisation. The interface waits 40 ms for each reply and each
// packet, so what these tests see hangs on the chip answering within that time.
#include <gtest/gtest.h>

#include <chrono>
#include <functional>
#include <string>
#include <thread>

#include "sample/Strixel.h"
#include "tests/sample/support/ChipOnPortFixture.h"

using testing::internal::CaptureStdout;
using testing::internal::GetCapturedStdout;

using sxktest::chipAt;
using sxktest::ChipOnPort;

TEST_F(ChipOnPort, AutodetectFindsTheChipAtEveryRateAndAddress) {
    // The rate is 921600 divided by the divisor, so 24 gives 38400. A ttyS name keeps its own
    // number as the port, while a ttyUSB name counts from 16, so ttyUSB15 is port 31.
    const struct {
        int divisor, address;
        const char* device;
        int port, rate;
    } cases[] = {
        {8, 0, "ttyS0", 0, 115200},    {24, 7, "ttyS15", 15, 38400},   {4, 3, "ttyS2", 2, 230400},
        {2, 5, "ttyUSB0", 16, 460800}, {1, 1, "ttyUSB15", 31, 921600},
    };
    for (const auto& c : cases) {
        attach(chipAt(c.address, c.divisor), c.device);
        int p = -1, a = -1, r = -1;
        ASSERT_EQ(sxOpen(&p, &a, &r), 1) << c.device << " at " << c.rate;
        EXPECT_EQ(p, c.port);
        EXPECT_EQ(a, c.address);
        EXPECT_EQ(r, c.rate);
        uint8_t type = 0;
        EXPECT_EQ(sxGetRegister(SX_REG_DEVICE_TYPE, 1, &type), 1);
        EXPECT_EQ(type, SX_DEVICE_TYPE_STRIXEL);
        // The interface gives up the port first, then the link goes, then the chip whose path the
        // link was made from, so the next case starts with an empty device folder.
        sxClose();
        link.reset();
        chip.reset();
    }
}

TEST_F(ChipOnPort, AutodetectTriesTheRatesInOrder) {
    // Divisor 4 stands for 921600 / 4 = 230400 baud, the rate the search has to report.
    attach(chipAt(3, 4));
    connect();
    EXPECT_EQ(rate, 230400);
    EXPECT_EQ(address, 3);
    EXPECT_EQ(searchOutput, "") << "silent addresses and rates print nothing";
}

TEST_F(ChipOnPort, OtherDeviceTypeIsIgnoredAndTheSearchGoesOn) {
    attach(chipAt(2, 8));
    // The chip still answers, but with another device type. This has to be set before the search
    // reads the register, and connect() can't be used here because it asserts that the search
    // succeeds.
    chip->chip().pokeRegister(SX_REG_DEVICE_TYPE, 5);
    int p, a, r;
    CaptureStdout();
    EXPECT_EQ(sxOpen(&p, &a, &r), 0);
    const std::string out = GetCapturedStdout();
    EXPECT_NE(out.find("Non-Strixel device detected (ignored)"), std::string::npos);
    // A rejected device doesn't end the search, so it runs through to its final rate, which stays
    // in the output although the call returned 0.
    EXPECT_EQ(r, 921600) << "the rate output holds the last rate tried";
    uint8_t v;
    CaptureStdout();
    EXPECT_EQ(sxGetRegister(0, 1, &v), 0) << "not connected after a failed search";
    EXPECT_EQ(GetCapturedStdout(), "Operation not allowed\n\n");
}

TEST_F(ChipOnPort, RegisterCountsOutsideTheirRangeAreRefused) {
    attach(chipAt(0, 8));
    connect();
    // Eight bytes hold even the refused count of 5, so a wrongly accepted call would show as a
    // failed check and not as an overrun.
    uint8_t values[8] = {};
    const struct {
        int count;
        int getResult, setResult;
    } cases[] = {{-1, 0, 0}, {0, 1, 0}, {1, 1, 1}, {4, 1, 1}, {5, 0, 0}};
    // Reads accept 0 to 4 registers and writes 1 to 4. A read of 0 succeeds without sending
    // anything, while a write of 0 is refused.
    for (const auto& c : cases) {
        // Frames add up until they are cleared, so without this the reads of earlier cases would
        // be counted again below.
        chip->chip().clearFramesReceived();
        CaptureStdout();
        EXPECT_EQ(sxGetRegister(SX_REG_RATE_DIVISOR, c.count, values), c.getResult) << c.count;
        const std::string getOut = GetCapturedStdout();
        EXPECT_EQ(getOut, c.getResult ? "" : "Count out of range\n\n") << c.count;
        // A read sends one command 1 frame per register: count 4 gives four frames, and a refused
        // count gives none.
        EXPECT_EQ(framesWithCommand(1), c.getResult ? c.count : 0) << c.count;
        // These are filled in after the read, which has just overwritten up to four entries with
        // register contents.
        values[0] = 10;  // the chip's rate divisor, so a write changes nothing that matters
        values[1] = 3;
        values[2] = 0;
        values[3] = 0;
        CaptureStdout();
        EXPECT_EQ(sxSetRegisterM(SX_REG_RATE_DIVISOR, c.count, values), c.setResult) << c.count;
        EXPECT_EQ(GetCapturedStdout(), c.setResult ? "" : "Count out of range\n\n") << c.count;
    }
}

TEST_F(ChipOnPort, RegistersAreReadAndWrittenOneCommandEach) {
    attach(chipAt(6, 8));
    connect();
    const uint8_t values[3] = {9, 1, 5};
    ASSERT_EQ(sxSetRegisterM(SX_REG_RATE_DIVISOR, 3, values), 1);
    EXPECT_EQ(framesWithCommand(2), 3);
    const auto regs = chip->chip().registers();
    // The write starts at SX_REG_RATE_DIVISOR, which is index 15 of the chip's registers, and the
    // next two values go to 16 and 17. Looking in the chip itself keeps a matching error in write
    // and read from hiding.
    EXPECT_EQ(regs[15], 9);
    EXPECT_EQ(regs[16], 1);
    EXPECT_EQ(regs[17], 5);
    uint8_t back[3] = {};
    ASSERT_EQ(sxGetRegister(SX_REG_RATE_DIVISOR, 3, back), 1);
    EXPECT_EQ(back[0], 9);
    EXPECT_EQ(back[1], 1);
    EXPECT_EQ(back[2], 5);
    // Every frame carries the chip's address.
    for (const auto& f : chip->chip().framesReceived()) EXPECT_EQ(f.bytes[1] >> 4, 6);
}

TEST_F(ChipOnPort, FaultyRepliesFailTheCall) {
    attach(chipAt(0, 8));
    connect();
    const struct {
        const char* name;
        std::function<void(sim::StrixelFaults&)> fault;
        // The expected output is compared in full. A wrong echo and a missing reply fail the call
        // without a message, so for these two the return value is the sole sign. The split reply
        // leaves a gap of 200 ms, far beyond the 40 ms wait, so the call sees a reply that is too
        // short.
        const char* message;
    } cases[] = {
        {"corrupt checksum", [](sim::StrixelFaults& f) { f.corruptReplies = 1; }, "Invalid checksum\n\n"},
        {"wrong echo", [](sim::StrixelFaults& f) { f.wrongEchoReplies = 1; }, ""},
        {"no reply", [](sim::StrixelFaults& f) { f.dropReply = 1; }, ""},
        {"cut short", [](sim::StrixelFaults& f) { f.splitReplyAt = 1, f.splitGapMs = 200; },
         "Incorrect response length\n\n"},
    };
    for (const auto& c : cases) {
        chip->chip().updateFaults(c.fault);
        uint8_t v = 0;
        CaptureStdout();
        EXPECT_EQ(sxGetRegister(SX_REG_PACKET_TYPE, 1, &v), 0) << c.name;
        EXPECT_EQ(GetCapturedStdout(), c.message) << c.name;
        // Clear the fault only once the chip has used it up, and let a late rest pass by.
        for (int i = 0; i < 200; ++i) {
            const auto f = chip->chip().faults();
            // The split fault has no part in this condition, so its case is covered by the fixed
            // wait below. The loop gives up after 200 rounds of 10 ms, about 2 s.
            if (f.dropReply == 0 && f.corruptReplies == 0 && f.wrongEchoReplies == 0) break;
            std::this_thread::sleep_for(std::chrono::milliseconds(10));
        }
        // Longer than the 200 ms gap of the split reply, so its rest comes out before the faults
        // are reset and the next command is sent.
        std::this_thread::sleep_for(std::chrono::milliseconds(250));
        chip->chip().updateFaults([](sim::StrixelFaults& f) { f = sim::StrixelFaults{}; });
        v = 0;
        int recovered = 0;
        // What the fault left on the line may still spoil one call, as it would for a user.
        for (int attempt = 0; attempt < 3 && !recovered; ++attempt) {
            recovered = sxGetRegister(SX_REG_PACKET_TYPE, 1, &v);
        }
        EXPECT_EQ(recovered, 1) << "the next command works after " << c.name;
        // 3 is the packet type chipAt() sets when none is given.
        EXPECT_EQ(v, 3);
    }
}

TEST_F(ChipOnPort, ReplySplitWithinTheTimeLimitIsPutTogether) {
    attach(chipAt(0, 8));
    connect();
    // A gap of 10 ms stays well inside the 40 ms wait, so the same split that fails with 200 ms
    // must go unnoticed here.
    chip->chip().updateFaults([](sim::StrixelFaults& f) {
        f.splitReplyAt = 1;
        f.splitGapMs = 10;
    });
    uint8_t v = 0;
    EXPECT_EQ(sxGetRegister(SX_REG_PACKET_TYPE, 1, &v), 1);
    EXPECT_EQ(v, 3);
}

TEST_F(ChipOnPort, PacketTypesWithoutALengthDoNotStartTheStream) {
    attach(chipAt(0, 8));
    connect();
    for (int type : {0, 10, 12, 200}) {
        // Changing the register behind the interface's back works because the type is taken from
        // the chip when streaming is started, not remembered from the connection.
        chip->chip().pokeRegister(SX_REG_PACKET_TYPE, static_cast<uint8_t>(type));
        CaptureStdout();
        EXPECT_EQ(sxStartStreaming(), 0) << type;
        EXPECT_EQ(GetCapturedStdout(), "Unsupported packet type\n\n") << type;
    }
    // The refusal has to come before any command 5 frame is sent. connect() cleared the frames, so
    // the count covers all four attempts.
    EXPECT_EQ(framesWithCommand(5), 0);
    EXPECT_FALSE(chip->chip().streaming());
}

TEST_F(ChipOnPort, StreamDeliversEveryPacketInOrderAndStops) {
    auto config = chipAt(2, 1, 9);  // the fastest stream: type 9 at 1 kHz, 921600 baud
    config.rateDivisor = 1;
    attach(config);
    connect();
    ASSERT_EQ(sxStartStreaming(), 1);
    CaptureStdout();
    // The null buffer is not touched, because the streaming state refuses the call first.
    EXPECT_EQ(sxGetRegister(0, 1, nullptr), 0) << "no register access while streaming";
    EXPECT_EQ(GetCapturedStdout(), "Operation not allowed\n\n");
    SxData d = {};
    int failed = 0, sequenceErrors = 0;
    uint8_t previous = 0;
    for (int n = 0; n < 300; ++n) {
        ASSERT_TRUE(nextPacket(&failed)) << "packet " << n;
        ASSERT_EQ(sxGetData(&d), 1);
        EXPECT_EQ(d.type, 9);
        // The first packet has no predecessor to compare with. After that each id that doesn't
        // follow the previous one adds 1, including across the wrap from 255 to 0.
        if (n > 0) sequenceErrors += !sxValidatePacketId(previous, d.id);
        previous = d.id;
    }
    EXPECT_EQ(failed, 0);
    EXPECT_EQ(sequenceErrors, 0);
    ASSERT_EQ(sxStopStreaming(), 1);
    // Gives the chip time to receive and act on the stop command before its state is checked.
    std::this_thread::sleep_for(std::chrono::milliseconds(100));
    EXPECT_FALSE(chip->chip().streaming());
    CaptureStdout();
    EXPECT_EQ(sxGetData(&d), 0);
    EXPECT_EQ(GetCapturedStdout(), "Packet not available\n\n");
    uint8_t type = 0;
    EXPECT_EQ(sxGetRegister(SX_REG_PACKET_TYPE, 1, &type), 1) << "registers work again after the stop";
    EXPECT_EQ(type, 9);
}

// Packets made before a fault was set may still be on their way, so the tests below read
// on until the first rejected poll.
TEST_F(ChipOnPort, StrayByteCostsOnePacketAndTheStreamResynchronises) {
    attach(chipAt(0, 8, 4));
    connect();
    ASSERT_EQ(sxStartStreaming(), 1);
    ASSERT_TRUE(nextPacket());
    SxData d = {};
    ASSERT_EQ(sxGetData(&d), 1);
    // Taken before the fault is set, so there is a valid id to compare with even if the very next
    // poll is the rejected one.
    uint8_t lastGood = d.id;
    chip->chip().updateFaults([](sim::StrixelFaults& f) { f.strayBytes = {0x33}; });
    int failed = 0;
    // nextPacket() keeps polling after a rejected poll until a packet is ready. When failed
    // becomes 1, d is therefore the packet delivered after the rejection and lastGood the one
    // before it, for example 42 and 41.
    for (int n = 0; n < 50 && failed == 0; ++n) {
        ASSERT_TRUE(nextPacket(&failed));
        ASSERT_EQ(sxGetData(&d), 1);
        if (failed == 0) lastGood = d.id;
    }
    EXPECT_EQ(failed, 1) << "the packet after the stray byte is rejected once";
    // The cast keeps the sum within a byte, so the id after 255 is expected to be 0 and not 256.
    EXPECT_EQ(d.id, static_cast<uint8_t>(lastGood + 1)) << "and then completed: nothing is lost";
    ASSERT_TRUE(nextPacket(&failed));
    ASSERT_EQ(sxGetData(&d), 1);
    EXPECT_EQ(d.id, static_cast<uint8_t>(lastGood + 2));
    EXPECT_EQ(failed, 1);
}

TEST_F(ChipOnPort, CorruptPacketIsRejectedAndTheNextOneIsTaken) {
    attach(chipAt(4, 8, 5));
    connect();
    ASSERT_EQ(sxStartStreaming(), 1);
    ASSERT_TRUE(nextPacket());
    SxData d = {};
    ASSERT_EQ(sxGetData(&d), 1);
    uint8_t lastGood = d.id;
    chip->chip().updateFaults([](sim::StrixelFaults& f) { f.corruptPackets = 1; });
    int failed = 0;
    for (int n = 0; n < 50 && failed == 0; ++n) {
        ASSERT_TRUE(nextPacket(&failed));
        ASSERT_EQ(sxGetData(&d), 1);
        if (failed == 0) lastGood = d.id;
    }
    // Just a lower bound, as finding the next packet start may take more than one rejected poll.
    EXPECT_GE(failed, 1);
    // A gap must show: with 41 as the last good id and 42 corrupted, the next delivered id is 43
    // or later, which doesn't follow 41.
    EXPECT_EQ(sxValidatePacketId(lastGood, d.id), 0) << "the corrupt packet's id is missing";
}

TEST_F(ChipOnPort, SilentChipTimesOutEvery40msWithoutLosingItsPlace) {
    attach(chipAt(0, 8, 3));
    connect();
    ASSERT_EQ(sxStartStreaming(), 1);
    ASSERT_TRUE(nextPacket());
    chip->chip().updateFaults([](sim::StrixelFaults& f) { f.silent = true; });
    // Packets sent before the chip went silent arrive in this time, and the loop below then reads
    // them away. Otherwise they would set ready during the count.
    std::this_thread::sleep_for(std::chrono::milliseconds(50));
    int ready = 0;
    while (sxReadPacket(&ready))
        std::this_thread::sleep_for(std::chrono::milliseconds(1));  // drain to time-out
    int timeouts = 0;
    // 450 ms holds 11 full waits of 40 ms, so the upper bound of 12 leaves one to spare.
    const auto end = std::chrono::steady_clock::now() + std::chrono::milliseconds(450);
    while (std::chrono::steady_clock::now() < end) {
        if (!sxReadPacket(&ready)) ++timeouts;
        EXPECT_EQ(ready, 0);
        std::this_thread::sleep_for(std::chrono::milliseconds(1));
    }
    // About one time-out per 40 ms: bounds loose enough for a loaded machine.
    EXPECT_GE(timeouts, 3);
    EXPECT_LE(timeouts, 12);
    EXPECT_EQ(sxPortFailed(), 0) << "a silent chip is late, not gone";
    chip->chip().updateFaults([](sim::StrixelFaults& f) { f.silent = false; });
    // The stream goes on without a new start command, since a time-out doesn't end it.
    EXPECT_TRUE(nextPacket());
}

TEST_F(ChipOnPort, HungUpChipFailsThePort) {
    attach(chipAt(0, 8, 3));
    connect();
    ASSERT_EQ(sxStartStreaming(), 1);
    ASSERT_TRUE(nextPacket());
    chip->pty().hangUp();
    CaptureStdout();
    int ready = 0;
    // The poll's result is ignored because a mere time-out gives 0 as well; sxPortFailed() tells
    // the two apart. The bound of 200 rounds keeps the test from hanging if the failure is not
    // noticed.
    for (int i = 0; i < 200 && !sxPortFailed(); ++i) {
        sxReadPacket(&ready);
        std::this_thread::sleep_for(std::chrono::milliseconds(5));
    }
    const std::string out = GetCapturedStdout();
    EXPECT_EQ(sxPortFailed(), 1);
    EXPECT_NE(out.find("Read failed"), std::string::npos);
}
