// The simulated chip driven in-process: commands, bootloader, power, faults, on a clock of the test's own.

#include <gtest/gtest.h>

#include <algorithm>

#include "chipbench.h"
#include "devlib/devcore/guardcodes.h"
#include "devlib/vsdp/packets.h"
#include "devlib/vsdp/vsdp.h"
#include "devlib/vsdp/vsdpframes.h"

namespace {

using Bytes = std::vector<uint8_t>;

// Returns a new vector and leaves both inputs as they were, so calls can be nested to build a
// stream from several frames.
Bytes cat(const Bytes& a, const Bytes& b) {
    Bytes r = a;
    r.insert(r.end(), b.begin(), b.end());
    return r;
}

// For n from 0 to 15 no two blocks share a byte: block(1) is 0x10 to 0x1F. A block that is lost,
// repeated or out of order therefore shows in the program image. From 16 on the cast wraps and the
// patterns repeat.
Bytes block(int n) {
    Bytes b(16);
    for (int i = 0; i < 16; ++i) b[i] = static_cast<uint8_t>(n * 16 + i);
    return b;
}

// Takes the update in order: enter, write, check the CRC, reset. In the replies used by these
// tests the high hex digit goes with the command and the low one is 1 for success, 0 for failure:
// 0x41 is a CRC that matches, 0x40 one that does not.
TEST(StrixelBootloader, UpdateFromApplicationModeIntoNewFirmware) {
    sim::StrixelConfig cfg;
    cfg.firmwareVersionAfterUpdate = 0x0235;
    ChipBench b(cfg);
    EXPECT_EQ(b.send(vsdpBootSetUpgradeMode()), vsdpBootReply(0x01).vector());
    EXPECT_EQ(b.chip.mode(), sim::ChipMode::Bootloader);
    EXPECT_EQ(b.send(vsdpBootGetMode()), vsdpBootReply(0x11).vector());
    Bytes image;
    for (int n = 0; n < 3; ++n) {
        EXPECT_EQ(b.send(vsdpBootWriteProgram(block(n).data())), vsdpBootReply(0x31).vector()) << n;
        image = cat(image, block(n));
    }
    EXPECT_EQ(b.chip.programImage(), image);
    EXPECT_EQ(b.send(vsdpBootCheckCrc()), vsdpBootReply(0x41).vector());
    EXPECT_EQ(b.send(vsdpBootReset()), vsdpBootReply(0x21).vector());
    b.run(0.2);  // the boot window passes
    EXPECT_EQ(b.chip.mode(), sim::ChipMode::Application);
    // An answered ping shows that the application is running, because the bootloader leaves pings
    // unanswered.
    EXPECT_EQ(b.send(vsdpPing(0)), Bytes{0x00});
    // Register 1 gives the low byte of the firmware version: 0x35 out of 0x0235.
    EXPECT_EQ(b.send(vsdpGetRegister(0, 1)), vsdpRegisterReply(0, 0x35).vector());
}

// setCrcRight(false) forces the verdict, so the content of the written block does not matter. The
// reset is still acknowledged with 0x21 although the chip stays in its bootloader, so that reply
// alone does not tell a host that new firmware is running.
TEST(StrixelBootloader, FailedCrcKeepsTheChipInItsBootloader) {
    ChipBench b;
    b.chip.setCrcRight(false);
    b.send(vsdpBootSetUpgradeMode());
    b.send(vsdpBootWriteProgram(block(0).data()));
    EXPECT_EQ(b.send(vsdpBootCheckCrc()), vsdpBootReply(0x40).vector());
    EXPECT_EQ(b.send(vsdpBootReset()), vsdpBootReply(0x21).vector());
    b.run(0.5);
    EXPECT_EQ(b.chip.mode(), sim::ChipMode::Bootloader);
    EXPECT_TRUE(b.send(vsdpPing(0)).empty());
    b.chip.powerCycle(b.t);
    // Half a second is well past the boot window, which is over after 0.2 s in the other tests, so
    // the chip cannot merely be still booting.
    b.run(0.5);
    EXPECT_EQ(b.chip.mode(), sim::ChipMode::Bootloader) << "corrupt firmware survives a power cycle";
    EXPECT_EQ(b.send(vsdpBootGetMode()), vsdpBootReply(0x11).vector());
}

TEST(StrixelBootloader, WrongEntryCodeIsIgnored) {
    ChipBench b;
    VsdpFrame wrong = vsdpBootSetUpgradeMode();
    // Inverting one byte of the code is enough to spoil it while the length and the command stay
    // right.
    wrong.bytes[3] ^= 0xFF;
    wrong.bytes[6] = 0;
    // The last byte is set so that all seven add up to 0 modulo 256. With a stale checksum the
    // frame would be dropped for that reason and the entry code would not be tested at all.
    wrong.bytes[6] = static_cast<uint8_t>(-(wrong.bytes[0] + wrong.bytes[1] + wrong.bytes[2] +
                                            wrong.bytes[3] + wrong.bytes[4] + wrong.bytes[5]));
    EXPECT_TRUE(b.send(wrong).empty());
    EXPECT_EQ(b.chip.mode(), sim::ChipMode::Application);
}

TEST(StrixelBootloader, ListensAtAddressZeroAnd115200WhateverTheApplicationUses) {
    sim::StrixelConfig cfg;
    cfg.address = 4;
    cfg.baudDivisor = 1;
    ChipBench b(cfg);
    // The bench's baud is the host's side of the line and has to follow the chip's: divisor 1 is
    // 921600.
    b.baud = 921600;
    EXPECT_TRUE(b.send(vsdpBootSetUpgradeMode(0)).empty()) << "the application hears only its address";
    // The acknowledgement still comes at the application's 921600; the next request at that speed
    // goes unheard because the chip has moved to 115200 by then.
    EXPECT_EQ(b.send(vsdpBootSetUpgradeMode(4)), vsdpBootReply(0x01).vector());
    EXPECT_TRUE(b.send(vsdpBootGetMode()).empty()) << "the bootloader runs at 115200";
    b.baud = 115200;
    EXPECT_EQ(b.send(vsdpBootGetMode()), vsdpBootReply(0x11).vector());
    EXPECT_TRUE(b.send(vsdpPing(0)).empty()) << "no application commands in the bootloader";
}

TEST(StrixelBootloader, RefusedBlocksAreNotWritten) {
    ChipBench b;
    // The index is the block number and the value how many times it is refused, so block 1 fails
    // once and then succeeds.
    b.chip.updateFaults([](sim::StrixelFaults& f) { f.refuseBlocks[1] = 1; });
    b.send(vsdpBootSetUpgradeMode());
    EXPECT_EQ(b.send(vsdpBootWriteProgram(block(0).data())), vsdpBootReply(0x31).vector());
    // The refusal is spelled out byte by byte: 0x0F + 0x30 + 0xC1 = 0x100, so its checksum is
    // right and a host can tell it from a damaged reply.
    EXPECT_EQ(b.send(vsdpBootWriteProgram(block(1).data())), (Bytes{0x0F, 0x30, 0xC1}));
    EXPECT_EQ(b.send(vsdpBootWriteProgram(block(1).data())), vsdpBootReply(0x31).vector()) << "refused once";
    // The retried block follows block 0 directly: the refused attempt left neither a hole nor a
    // copy in the image.
    EXPECT_EQ(b.chip.programImage(), cat(block(0), block(1)));
}

TEST(StrixelBoot, OnlyTheBootloaderEntryIsHeardInTheBootWindow) {
    ChipBench b;
    b.send(vsdpSetRegister(0, VSDP_REG_PACKET_TYPE, 7));  // not saved
    b.chip.powerCycle(b.t);
    EXPECT_EQ(b.chip.mode(), sim::ChipMode::Booting);
    EXPECT_TRUE(b.send(vsdpPing(0)).empty());
    // The same ping that was lost in the window would be answered from here on; nothing of it is
    // kept for later.
    b.run(0.2);
    EXPECT_EQ(b.chip.mode(), sim::ChipMode::Application);
    EXPECT_EQ(b.send(vsdpGetRegister(0, VSDP_REG_PACKET_TYPE)), vsdpRegisterReply(0, 3).vector())
        << "power-on loads the saved registers";

    b.chip.powerCycle(b.t);
    // 50 ms is still inside the window, so this time the entry request is the one thing the chip
    // listens for.
    b.run(0.05);
    EXPECT_EQ(b.send(vsdpBootSetUpgradeMode()), vsdpBootReply(0x01).vector());
    EXPECT_EQ(b.chip.mode(), sim::ChipMode::Bootloader);
}

TEST(StrixelBoot, PowerOffIsSilentAndStreamOnPowerupStreams) {
    ChipBench b;
    // Writing the flag changes the working registers; it takes the save that follows for the flag
    // to be there after power-on.
    b.send(vsdpSetRegister(0, VSDP_REG_ENABLE_FLAGS, VSDP_ENABLE_STREAM_ON_POWERUP));
    b.send(vsdpSetRegister(0, VSDP_REG_SAVE_RESTORE, VSDP_SAVE_REGISTERS));
    b.chip.powerOff();
    EXPECT_TRUE(b.send(vsdpPing(0)).empty());
    // Bytes sent to a chip without power are counted as ignored, which shows that they reached the
    // chip and were not lost in the bench.
    EXPECT_GT(b.chip.bytesIgnored(), 0u);
    b.chip.powerOn(b.t);
    // 0.3 s covers the boot window and leaves time for the stream to start without a start
    // command.
    b.run(0.3);
    EXPECT_TRUE(b.chip.streaming());
    EXPECT_FALSE(b.run(0.1).empty());
}

TEST(StrixelCommands, SaveRestoreTbitNvramAndUnlock) {
    ChipBench b;
    b.send(vsdpSetRegister(0, VSDP_REG_RATE_DIVISOR, 4));
    // The saved copy keeps the default of 10 until the save command, while the working register
    // already holds 4.
    EXPECT_EQ(b.chip.savedRegisters()[VSDP_REG_RATE_DIVISOR], 10);
    b.send(vsdpSetRegister(0, VSDP_REG_SAVE_RESTORE, VSDP_SAVE_REGISTERS));
    EXPECT_EQ(b.chip.savedRegisters()[VSDP_REG_RATE_DIVISOR], 4);

    // The eight results land in registers 36 to 43 in order, so the entry at index 4 shows up in
    // register 40 and the one at index 7 in register 43.
    b.chip.setTbitResults({0, 0, 0, 0, 0x05, 0, 0, 0x80});
    EXPECT_EQ(b.send(vsdpTbit(0)), Bytes{0x08});
    EXPECT_EQ(b.chip.registers()[40], 0x05);
    EXPECT_EQ(b.chip.registers()[43], 0x80);

    const uint8_t data[2] = {0xDE, 0xAD};
    EXPECT_EQ(b.send(vsdpWriteNvram(0, 0x0010, 2, data)), Bytes{0x04});
    // Reading four bytes from one address below the write gives an untouched 0xFF on either side
    // of the two written, so a write that is off by one or too long would show.
    EXPECT_EQ(b.send(vsdpReadNvram(0, 0x000F, 4)),
              vsdpNvramReply(0, 4, (const uint8_t[]){0xFF, 0xDE, 0xAD, 0xFF}).vector());
    const uint8_t store[1] = {0};
    EXPECT_EQ(b.send(vsdpWriteNvram(0, 0xFFFF, 1, store)), Bytes{0x04});

    // The sixteen key bytes go to registers 200 to 215, one write each in ascending order.
    const DevcoreGuardCodes codes = devcoreGuardCodes();
    for (int i = 0; i < 16; ++i)
        b.send(vsdpSetRegister(0, static_cast<uint8_t>(200 + i), codes.unlockKey[i]));
    // The unlock shows as a bit in the state flags, so it is tested with a mask and the other
    // flags may have any value.
    EXPECT_TRUE(b.chip.registers()[VSDP_REG_STATE_FLAGS] & VSDP_STATE_FACTORY_UNLOCKED);
    EXPECT_EQ(b.send(vsdpGetRegister(0, 200)), vsdpRegisterReply(0, 0).vector()) << "the key reads back as 0";
}

TEST(StrixelCommands, TbitAtAddressZeroIsNotHeardByAChipElsewhere) {
    sim::StrixelConfig cfg;
    cfg.address = 3;
    ChipBench b(cfg);
    EXPECT_TRUE(b.send(vsdpTbit(0)).empty());
}

TEST(StrixelCommands, CalibrationBlocksBehindTheAccessCode) {
    ChipBench b;
    const uint8_t six[6] = {1, 2, 3, 4, 5, 6};
    EXPECT_EQ(b.send(vsdpCalBlock(0, 9, six, VSDP_CAL_OP_UPDATE)), vsdpCalBlockReply(0, 9, six).vector());
    EXPECT_EQ(b.send(vsdpCalBlock(0, 9, nullptr, VSDP_CAL_OP_READ)), vsdpCalBlockReply(0, 9, six).vector());
    // Block 9 starts at byte 54 of the saved blocks, six bytes to a block. The copy in a named
    // variable keeps both iterators on the same vector, which two separate calls would not.
    auto savedBlock9 = [&b] {
        const Bytes saved = b.chip.savedCalBlocks();
        return Bytes(saved.begin() + 54, saved.begin() + 60);
    };
    // An update changes the working block alone; the saved one keeps its old bytes until the save
    // operation.
    EXPECT_NE(savedBlock9(), Bytes(six, six + 6));
    // The save is sent with block number 0, yet it stores block 9 too. Its reply carries zeros for
    // the block data: 0x0C + 0x01 + 0xF3 = 0x100.
    EXPECT_EQ(b.send(vsdpCalBlock(0, 0, nullptr, VSDP_CAL_OP_SAVE)),
              (Bytes{0x0C, 0x01, 0, 0, 0, 0, 0, 0, 0, 0xF3}));
    EXPECT_EQ(savedBlock9(), Bytes(six, six + 6));
    VsdpFrame wrong = vsdpCalBlock(0, 9, nullptr, VSDP_CAL_OP_READ);
    wrong.bytes[3] += 1;  // another access code with the same sum
    wrong.bytes[4] -= 1;
    EXPECT_TRUE(b.send(wrong).empty());
    // The four are the update, the read, the save and the one with the wrong code. A frame with a
    // valid checksum is recorded even if the chip refuses to act on it.
    EXPECT_EQ(b.chip.framesReceived().size(), 4u) << "heard, not answered";
}

TEST(StrixelParser, FindsFramesAmongNoiseAndBrokenFrames) {
    ChipBench b;
    Bytes bad = vsdpPing(0).vector();
    bad[2] ^= 1;
    // noise, a frame with a bad checksum, then two good frames in one write
    const Bytes stream =
        cat(cat(Bytes{0x11, 0x22}, bad), cat(vsdpGetRegister(0, 0).vector(), vsdpPing(0).vector()));
    // Both replies are expected in request order: the register value, then the ping echo. The two
    // noise bytes and the broken ping cost neither of the good frames.
    EXPECT_EQ(b.send(stream), cat(vsdpRegisterReply(0, 22).vector(), Bytes{0x00}));
    // a bad byte inside the payload: dropped by its first byte, a frame later in the bytes still found
    Bytes getBad = vsdpGetRegister(0, 0).vector();
    getBad[3] ^= 0x40;
    // If the parser threw away the whole length of the broken frame together with what follows,
    // the ping behind it would be lost and this would come back empty.
    EXPECT_EQ(b.send(cat(getBad, vsdpPing(0).vector())), Bytes{0x00});
}

// Register 16 reads 3 by default. The same two halves are sent twice, with 30 ms and then 5 ms
// between them, so the limit the parser uses lies between these and the pause alone decides the
// outcome.
TEST(StrixelParser, APauseLongerThanTheGapRestartsTheFrame) {
    ChipBench b;
    const Bytes get = vsdpGetRegister(0, 16).vector();
    b.send(Bytes(get.begin(), get.begin() + 2), 0.030);
    // The first half has been given up, and the second half on its own is no frame, so nothing is
    // answered.
    EXPECT_TRUE(b.send(Bytes(get.begin() + 2, get.end())).empty());
    b.send(Bytes(get.begin(), get.begin() + 2), 0.005);
    EXPECT_EQ(b.send(Bytes(get.begin() + 2, get.end())), vsdpRegisterReply(0, 3).vector());
}

TEST(StrixelParser, CutAndCorruptedProgramBlocksAreNotWritten) {
    ChipBench b;
    b.send(vsdpBootSetUpgradeMode());
    const Bytes whole = vsdpBootWriteProgram(block(0).data()).vector();
    // The 0.1 s afterwards lets the parser give up the cut frame, so that the next block is read
    // from its own first byte.
    EXPECT_TRUE(b.send(Bytes(whole.begin(), whole.begin() + 5), 0.1).empty()) << "only the first five bytes";
    Bytes corrupted = whole;
    // The three changes add up to +2. The first two alone would cancel out in a byte sum and the
    // checksum would still match.
    corrupted[7] += 1;
    corrupted[8] -= 1;
    corrupted[9] += 2;
    EXPECT_TRUE(b.send(corrupted, 0.1).empty());
    EXPECT_EQ(b.send(whole), vsdpBootReply(0x31).vector());
    EXPECT_EQ(b.chip.programImage(), block(0)) << "written once";
}

TEST(StrixelParser, AHalfFrameDoesNotOutliveTheHostClosingItsPort) {
    ChipBench b;
    const Bytes get = vsdpGetRegister(0, 16).vector();
    // 1 ms is shorter than the 5 ms pause the parser is shown to accept, so it must be the closed
    // port, not the gap, that discards the half frame.
    b.send(Bytes(get.begin(), get.begin() + 2), 0.001);
    b.chip.hostClosed(b.t);
    b.chip.hostOpened(b.t);
    EXPECT_TRUE(b.send(Bytes(get.begin() + 2, get.end())).empty());
    // The bench itself counts no open: the one open and one close are the two calls made here.
    EXPECT_EQ(b.chip.openCount(), 1);
    EXPECT_EQ(b.chip.closeCount(), 1);
}

// One row of the fault table: a label for failure messages, a function that sets the fault, and
// what two equal requests in a row must bring. The second reply tells a fault that is used up from
// one that lasts.
struct FaultCase {
    const char* what;
    std::function<void(sim::StrixelFaults&)> set;
    Bytes firstReply;   // to get register 0 (value 22)
    Bytes secondReply;  // to a second get register 0
};

TEST(StrixelFaults, EachKnobMakesItsFault) {
    // The undisturbed reply is 0x01, 22, 0xE9, which add up to 256. The corrupted one has its last
    // byte changed by 0x5A and fails that sum; the wrong echo 0x11, 22, 0xD9 still passes it, so a
    // host must compare the echo as well.
    const Bytes good = vsdpRegisterReply(0, 22).vector();
    // The halt counts bytes over several replies: of four allowed the first reply takes three,
    // which leaves 0x01 for the second.
    const FaultCase cases[] = {
        {"silent", [](sim::StrixelFaults& f) { f.silent = true; }, {}, {}},
        {"drop the 2nd reply", [](sim::StrixelFaults& f) { f.dropReply = 2; }, good, {}},
        {"corrupt one reply",
         [](sim::StrixelFaults& f) { f.corruptReplies = 1; },
         {0x01, 22, 0xE9 ^ 0x5A},
         good},
        {"wrong echo once", [](sim::StrixelFaults& f) { f.wrongEchoReplies = 1; }, {0x11, 22, 0xD9}, good},
        {"stray bytes",
         [](sim::StrixelFaults& f) {
             // The stray bytes go out ahead of the first reply and are then used up, so the second
             // reply is clean of them.
             f.strayBytes = {0xA5, 0x33};
         },
         cat({0xA5, 0x33}, good), good},
        {"answer at address 2", [](sim::StrixelFaults& f) { f.answerAddress = 2; }, {}, {}},
        {"listen at 230400", [](sim::StrixelFaults& f) { f.answerBaud = 230400; }, {}, {}},
        {"halt after 4 bytes", [](sim::StrixelFaults& f) { f.haltAfterBytes = 4; }, good, {0x01}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        // A new chip for each row keeps faults and their counters from carrying over into the
        // next.
        ChipBench b;
        b.chip.updateFaults(c.set);
        EXPECT_EQ(b.send(vsdpGetRegister(0, 0)), c.firstReply);
        EXPECT_EQ(b.send(vsdpGetRegister(0, 0)), c.secondReply);
    }
}

TEST(StrixelFaults, DelayAndSplitHoldBytesBack) {
    ChipBench b;
    b.chip.updateFaults([](sim::StrixelFaults& f) { f.replyDelayMs = 50; });
    // The reply is due at 50 ms, and its three bytes take another 0.26 ms at 115200 baud. Nothing
    // is there at 40 ms and all of it at 51 ms.
    EXPECT_TRUE(b.send(vsdpGetRegister(0, 0), 0.040).empty());
    EXPECT_EQ(b.run(0.011), vsdpRegisterReply(0, 22).vector());

    b.chip.updateFaults([](sim::StrixelFaults& f) {
        f.replyDelayMs = 0;
        f.splitReplyAt = 1;
        f.splitGapMs = 30;
    });
    // The gap starts after the first byte: at 1 ms that byte is in, at 21 ms still nothing more,
    // and at 31 ms the 30 ms gap and the two remaining bytes are over.
    EXPECT_EQ(b.send(vsdpGetRegister(0, 0), 0.001), Bytes{0x01});
    EXPECT_TRUE(b.run(0.020).empty());
    EXPECT_EQ(b.run(0.010), (Bytes{22, 0xE9}));
    EXPECT_EQ(b.send(vsdpPing(0)), Bytes{0x00}) << "a one-byte reply is not split";
}

TEST(StrixelFaults, PacketsDroppedAndCorrupted) {
    sim::StrixelConfig cfg;
    cfg.rateDivisor = 1;
    cfg.baudDivisor = 1;  // 921600: 1 kHz of type 3 fits the line
    ChipBench b(cfg);
    b.baud = 921600;
    b.chip.updateFaults([](sim::StrixelFaults& f) {
        f.dropPacket = 3;
        f.corruptPackets = 1;
    });
    // Zero run time leaves the clock where it is, so the time in the next line is counted from the
    // start of the stream.
    b.send(vsdpStartStreaming(0), 0.0);
    // Packets are due at 1 to 10 ms. One of 19 bytes takes about 0.21 ms at 921600 baud, so the
    // tenth is complete at 10.21 ms and the eleventh has not begun.
    const Bytes out = b.run(0.0105);  // ten packets due
    ASSERT_EQ(out.size(), 9u * 19);
    int bad = 0;
    std::vector<int> ids;
    for (size_t o = 0; o < out.size(); o += 19) {
        // The bytes of an intact packet add up to 0 modulo 256; byte 2 is its id.
        unsigned sum = 0;
        for (int i = 0; i < 19; ++i) sum += out[o + i];
        bad += (sum & 0xFF) != 0;
        ids.push_back(out[o + 2]);
    }
    EXPECT_EQ(bad, 1);
    // The third packet, id 2, is absent but has used up its id. That gap is how a host notices the
    // loss.
    EXPECT_EQ(ids, (std::vector<int>{0, 1, 3, 4, 5, 6, 7, 8, 9}));
}

// ---- the line ----

// Bytes that reach the host by time t after the request went in.
size_t arrivedBy(ChipBench& b, const VsdpFrame& request, double t, Bytes* got = nullptr) {
    Bytes out = b.send(request, t);
    if (got) *got = out;
    return out.size();
}

TEST(StrixelLine, RepliesLeaveAtTheLineRateOfTheChipsSpeed) {
    for (int divisor : {24, 8, 1}) {
        const int baud = VSDP_BAUD_BASE / divisor;
        SCOPED_TRACE(baud);
        // A character takes ten bits on the line, start and stop bit included: 86.8 microseconds
        // at 115200 baud.
        const double c = 10.0 / baud;
        sim::StrixelConfig cfg;
        cfg.baudDivisor = divisor;
        for (int k = 1; k <= 3; ++k) {
            // Two new chips for each k, because looking at the line moves the clock on: one is
            // watched until just before the k-th byte is complete, the other until just after.
            ChipBench before(cfg), after(cfg);
            before.baud = after.baud = baud;
            // The margin of 0.1 microseconds is about a hundredth of the shortest character time,
            // 10.85 microseconds at 921600, so k - 1 bytes before and k after pins each arrival to
            // its moment.
            EXPECT_EQ(arrivedBy(before, vsdpGetRegister(0, 0), k * c - 1e-7), static_cast<size_t>(k - 1));
            EXPECT_EQ(arrivedBy(after, vsdpGetRegister(0, 0), k * c + 1e-7), static_cast<size_t>(k));
        }
    }
}

TEST(StrixelLine, AHostAtAnotherSpeedHearsSeededGarbage) {
    const Bytes reply = vsdpRegisterReply(0, 22).vector();
    // Asks at a matching speed, then changes the host's speed while the reply is still on its way.
    // The request is thus heard properly and just the reply can be garbled. 1 ms is ample for
    // three bytes at 115200.
    auto heard = [](int hostBaud, uint32_t seed) {
        sim::StrixelConfig cfg;
        cfg.garbageSeed = seed;
        ChipBench b(cfg);
        b.send(vsdpGetRegister(0, 0), 0.0);      // asked at the chip's speed
        b.chip.hostSpeedChanged(hostBaud, b.t);  // then the host switches before the reply is in
        return b.run(0.001);
    };
    // The control case: a change to the speed already in use must leave the reply intact.
    EXPECT_EQ(heard(115200, 1), reply);
    const Bytes garbled = heard(38400, 1);
    ASSERT_EQ(garbled.size(), reply.size());
    for (size_t i = 0; i < reply.size(); ++i) EXPECT_NE(garbled[i], reply[i]) << i;
    EXPECT_EQ(heard(38400, 1), garbled) << "the same seed, the same garbage";
    EXPECT_NE(heard(38400, 2), garbled);
}

TEST(StrixelLine, TheBaudEchoLeavesAtTheOldSpeed) {
    ChipBench b;
    // Without run time the echo is still on the line here; it is collected in the next step at the
    // host's old speed.
    b.send(vsdpSetRegister(0, VSDP_REG_BAUD_DIVISOR, 24), 0.0);
    EXPECT_EQ(b.run(0.001), Bytes{0x02}) << "a host still at 115200 hears the echo";
    b.baud = 38400;
    EXPECT_EQ(b.send(vsdpPing(0), 0.002), Bytes{0x00}) << "and the chip at 38400 from then on";

    ChipBench early;
    early.send(vsdpSetRegister(0, VSDP_REG_BAUD_DIVISOR, 24), 0.0);
    early.chip.hostSpeedChanged(38400, early.t);  // switched before the echo has arrived
    const Bytes echo = early.run(0.001);
    ASSERT_EQ(echo.size(), 1u);
    EXPECT_NE(echo[0], 0x02);
    // The count covers the one echo byte, which was sent at 115200 and heard at 38400.
    EXPECT_EQ(early.chip.bytesGarbled(), 1u);
}

TEST(StrixelLine, AStreamNeverOutrunsItsLine) {
    sim::StrixelConfig cfg;
    cfg.packetType = 9;  // 29 bytes at 1 kHz: 290000 bits a second
    cfg.rateDivisor = 1;
    cfg.baudDivisor = 24;  // 38400
    ChipBench b(cfg);
    b.baud = 38400;
    b.send(vsdpStartStreaming(0), 0.0);
    Bytes all;
    // A hundred steps of 10 ms make one second of chip time, and the line must carry its limit
    // over from step to step.
    for (int i = 0; i < 100; ++i) {
        const Bytes part = b.run(0.01);
        all.insert(all.end(), part.begin(), part.end());
    }
    // 38400 baud is 3840 bytes a second, with one more allowed for rounding at the edge.
    EXPECT_LE(all.size(), 3841u) << "one second of a 38400-baud line";
    EXPECT_GT(all.size(), 3700u) << "and the line kept busy";
    // A thousand packets come due and about 132 of 29 bytes fit, so some 868 have to be skipped.
    EXPECT_GT(b.chip.packetsSkipped(), 800u);
    // What was sent is whole packets, with the ids of the ones skipped missing.
    int gaps = 0, previous = -1;
    // The last packet may be cut off by the end of the run, so the loop stops at the last whole
    // one.
    for (size_t o = 0; o + 29 <= all.size(); o += 29) {
        ASSERT_TRUE(CheckPacket(all.data() + o, 0x05, 9, 29)) << o;
        // Ids are one byte and wrap from 255 to 0, hence the mask. The first packet has no
        // predecessor to compare with.
        if (previous >= 0 && all[o + 2] != ((previous + 1) & 0xFF)) ++gaps;
        previous = all[o + 2];
    }
    // With about one packet in seven or eight sent, nearly every neighbouring pair among the 132
    // has a gap between its ids.
    EXPECT_GT(gaps, 100);
}

// ---- registers ----

TEST(StrixelRegisters, ReadOnlyRegistersAcknowledgeAWriteAndKeepTheirValue) {
    const uint8_t readOnly[] = {0, 2, 3, 5, 7, 10, 12, 13, 18, 23, 26, 29, 36, 43, 87, 91};
    const uint8_t writable[] = {15, 16, 17, 19, 33, 44, 61, 62, 85, 130, 158, 162};
    // A new chip for each register makes the refusal count of 1 belong to this write alone.
    for (uint8_t r : readOnly) {
        ChipBench b;
        const uint8_t before = b.chip.registers()[r];
        // The XOR makes sure that the value differs from the present one; otherwise a write that
        // went through could not be told from a refused one. The echo is the same 0x02 either way.
        EXPECT_EQ(b.send(vsdpSetRegister(0, r, static_cast<uint8_t>(before ^ 0x5A))), Bytes{0x02}) << int(r);
        EXPECT_EQ(b.chip.registers()[r], before) << int(r);
        EXPECT_EQ(b.chip.writesRefused(), 1u) << int(r);
    }
    for (uint8_t r : writable) {
        ChipBench b;
        const uint8_t value = static_cast<uint8_t>(b.chip.registers()[r] ^ 0x01);
        EXPECT_EQ(b.send(vsdpSetRegister(0, r, value)), Bytes{0x02}) << int(r);
        EXPECT_EQ(b.send(vsdpGetRegister(0, r)), vsdpRegisterReply(0, value).vector()) << int(r);
        EXPECT_EQ(b.chip.writesRefused(), 0u) << int(r);
    }
}

TEST(StrixelRegisters, FactoryRegistersTakeAWriteOnlyOnceTheKeyHasUnlockedThem) {
    ChipBench b;
    const uint8_t serial = VSDP_REG_SERIAL_NUMBER;
    const uint8_t before = b.chip.registers()[serial];
    b.send(vsdpSetRegister(0, serial, static_cast<uint8_t>(before ^ 0x5A)));
    EXPECT_EQ(b.chip.registers()[serial], before) << "locked";
    const DevcoreGuardCodes codes = devcoreGuardCodes();
    // The key goes in byte by byte in ascending register order; the state flag checked next is the
    // proof that it was taken.
    for (int i = 0; i < VSDP_UNLOCK_KEY_SIZE; ++i)
        b.send(vsdpSetRegister(0, static_cast<uint8_t>(VSDP_REG_UNLOCK_KEY + i), codes.unlockKey[i]));
    ASSERT_TRUE(b.chip.registers()[VSDP_REG_STATE_FLAGS] & VSDP_STATE_FACTORY_UNLOCKED);
    b.send(vsdpSetRegister(0, serial, static_cast<uint8_t>(before ^ 0x5A)));
    EXPECT_EQ(b.chip.registers()[serial], before ^ 0x5A) << "unlocked";
    // The unlock does not open everything: the same kind of write that now changes the serial
    // number must still bounce off the temperature.
    const uint8_t temperature = b.chip.registers()[VSDP_REG_TEMPERATURE];
    b.send(vsdpSetRegister(0, VSDP_REG_TEMPERATURE, static_cast<uint8_t>(temperature ^ 0x5A)));
    EXPECT_EQ(b.chip.registers()[VSDP_REG_TEMPERATURE], temperature) << "a measurement stays read-only";
}

TEST(StrixelRegisters, HardwareRevisionAndNumberChangeOnlyAfterAPowerCycle) {
    ChipBench b;
    // Takes the value from the middle of the three-byte reply. Asking over the line matters here,
    // because it shows what a host would see.
    auto read = [&b](uint8_t r) { return b.send(vsdpGetRegister(0, r))[1]; };
    auto powerCycle = [&b] {
        b.chip.powerCycle(b.t);
        b.run(0.2);  // the boot window
    };
    b.send(vsdpSetRegister(0, VSDP_REG_HW_REVISION, 'D'));
    b.send(vsdpSetRegister(0, VSDP_REG_HW_NUMBER, 7));
    EXPECT_EQ(read(VSDP_REG_HW_REVISION), 'C') << "the old revision holds until a power cycle";
    EXPECT_EQ(read(VSDP_REG_HW_NUMBER), 2);
    powerCycle();
    EXPECT_EQ(read(VSDP_REG_HW_REVISION), 'C') << "not saved: the power cycle forgets it";

    // The values are written again because the power cycle has dropped the first ones; this time
    // they are saved as well.
    b.send(vsdpSetRegister(0, VSDP_REG_HW_REVISION, 'D'));
    b.send(vsdpSetRegister(0, VSDP_REG_HW_NUMBER, 7));
    b.send(vsdpSetRegister(0, VSDP_REG_SAVE_RESTORE, VSDP_SAVE_REGISTERS));
    // Saving does not bring the new revision into force either. It takes both the save and the
    // power cycle after it.
    EXPECT_EQ(read(VSDP_REG_HW_REVISION), 'C') << "saved, still before the power cycle";
    powerCycle();
    EXPECT_EQ(read(VSDP_REG_HW_REVISION), 'D');
    EXPECT_EQ(read(VSDP_REG_HW_NUMBER), 7);
}

}  // namespace
