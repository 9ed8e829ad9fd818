// The viewer streaming from the simulated chip and from a scripted line: counters and status
// texts match what was sent, faults included.
#include <algorithm>
#include <string>
#include <vector>

#include "app/routines/FrameChecksum.h"
#include "tests/chiptools/viewer/ViewerFixture.h"

namespace {

using namespace viewertest;

// Builds an encoded type 3 packet that can be recognised later: the id also sets the timestamp
// (100 + id) and the first channel. Packet 30 therefore shows a latency of 130, and packet 12
// plots a count of 12.
std::vector<uint8_t> packet3(int id, uint8_t address = 0, uint8_t flags = 0) {
    SxPacketFields f;
    f.id = static_cast<uint8_t>(id);
    f.flags = flags;
    f.timestamp = static_cast<uint16_t>(100 + id);
    f.ch[0] = id;
    std::vector<uint8_t> bytes(64);
    // EncodePacket returns the packet's length, to which the 64-byte buffer is cut.
    bytes.resize(static_cast<size_t>(EncodePacket(3, address, f, bytes.data())));
    return bytes;
}

struct StreamCase {
    int type;
    int rateDivisor;
};

class ViewerStreams : public ViewerFixture, public ::testing::WithParamInterface<StreamCase> {};

// The chip runs freely, so the test cannot know the packet count in advance. It silences the chip,
// works out the last id from the number sent, and then checks that the viewer got that far without
// an error.
TEST_P(ViewerStreams, EveryPacketArrivesWithoutErrors) {
    sim::StrixelConfig cfg;
    cfg.packetType = GetParam().type;
    cfg.rateDivisor = GetParam().rateDivisor;
    cfg.baudDivisor = 1;  // 921600
    // Must agree with the chip's baud divisor above, or the two ends of the line would run at
    // different speeds.
    g_sxBaudRate = 921600;
    useChip(cfg);
    open();
    robot().click(*viewer, IDC_SV_START_STREAMING);
    ASSERT_TRUE(ui([&] { return viewer->streaming(); }));
    ASSERT_TRUE(waitProcessed(60));
    // The chip falls silent: the last packet it sent must be decoded too, however late.
    chip->chip().updateFaults([](sim::StrixelFaults& f) { f.silent = true; });
    // Read after the chip is silenced, so the number is final. Ids start at 0 and wrap at 256:
    // after 300 packets the last id is 299 & 0xFF = 43.
    const uint64_t sent = chip->chip().packetsSent();
    const int lastId = static_cast<int>((sent - 1) & 0xFF);
    EXPECT_TRUE(robot().waitUntil(
        [&] {
            // Fired by hand on each try, so bytes that arrived late are decoded without relying on
            // the timer's own rhythm.
            robot().fireTimer(*viewer, DLG_SerialViewer::kStreamTimer);
            return ui([&] { return viewer->lastPacketId(); }) == lastId;
        },
        30s))
        << "the last packet, id " << lastId;
    robot().click(*viewer, IDC_SV_STOP_STREAMING);
    EXPECT_TRUE(robot().waitUntil([&] { return !chip->chip().streaming(); }))
        << "Stop Streaming pings the chip";
    // Read after the stop, when the count no longer moves.
    const int got = processed();
    EXPECT_GE(got, 60);
    // Only what came before the start's flush of the port may be missing.
    EXPECT_LE(static_cast<uint64_t>(got), sent);
    EXPECT_EQ(ui([&] { return viewer->badChecksums(); }), 0);
    EXPECT_EQ(ui([&] { return viewer->sequenceErrors(); }), 0);
    // A timer left running would go on ticking after the stream has ended.
    EXPECT_FALSE(viewer->hasTimer(DLG_SerialViewer::kStreamTimer));
}

// The rate is 1000 Hz over the divisor: 10 gives 100 Hz, and type 9 with divisor 1 is the fastest
// case at 1000 Hz.
INSTANTIATE_TEST_SUITE_P(TypesAndRates, ViewerStreams,
                         ::testing::Values(StreamCase{1, 10}, StreamCase{3, 10}, StreamCase{3, 4},
                                           StreamCase{4, 5}, StreamCase{5, 10}, StreamCase{6, 2},
                                           StreamCase{7, 10}, StreamCase{8, 4}, StreamCase{9, 1},
                                           StreamCase{2, 10}));

// One scripted stream goes through every kind of fault, and the expected totals are running ones.
// A step added or moved changes all the numbers after it.
TEST_F(ViewerFixture, CountersAndTextsFollowDropsDuplicatesNoiseAndSplitPackets) {
    useLine(3, 10, 0);
    open();
    robot().click(*viewer, IDC_SV_START_STREAMING);
    // Opening sends the stop frame, and the button adds the start frame. The third byte brings
    // each frame's sum to 256: A5 + 05 + 56 = 100 hex. The length is given because the literal
    // contains a zero byte.
    EXPECT_EQ(line->readExactly(6, 5.0), std::string("\xA5\x00\x5B\xA5\x05\x56", 6)) << "stop, then start";
    auto bytesOf = [](std::initializer_list<std::vector<uint8_t>> packets) {
        std::string out;
        for (const auto& p : packets) out.append(p.begin(), p.end());
        return out;
    };
    // The pause lets the viewer read one piece before the next arrives. A failed ASSERT in here
    // leaves only this lambda, not the test.
    auto writeSplit = [&](const std::string& bytes, size_t piece) {
        for (size_t at = 0; at < bytes.size(); at += piece) {
            ASSERT_TRUE(line->write(bytes.substr(at, piece)));
            std::this_thread::sleep_for(4ms);
        }
    };
    // A bad stretch makes the viewer discard the port's pending input, so each one goes out
    // with the packet after it and the next bytes wait until the viewer has taken both.
    auto expectCounts = [&](int decoded, int bad) {
        // Waits for the decoded total first; the error counter is compared only once the packet
        // after the bad stretch has been taken.
        ASSERT_TRUE(waitProcessed(decoded));
        EXPECT_EQ(ui([&] { return viewer->badChecksums(); }), bad);
    };
    std::vector<std::vector<uint8_t>> clean;
    // Ids 10 to 24 are 15 packets; one is left out and one is sent twice, so 15 remain. Neither
    // touches the checksum, hence 0 bad.
    for (int id = 10; id <= 24; ++id) {
        if (id == 22) continue;                      // dropped
        if (id == 17) clean.push_back(packet3(17));  // duplicated
        clean.push_back(packet3(id));
    }
    writePackets(clean);
    expectCounts(15, 0);
    // The three stray bytes count as one bad checksum, not three, and packet 25 behind them is
    // still found.
    ASSERT_TRUE(line->write("\x33\x44\x55" + bytesOf({packet3(25)})));  // stray bytes
    expectCounts(16, 1);
    writeSplit(bytesOf({packet3(26)}), 11);  // split across reads
    expectCounts(17, 1);
    auto corrupt = packet3(27);
    // Changes the packet's last byte, so its checksum no longer fits. Packet 27 is not counted as
    // decoded, and its missing id becomes a sequence error when 28 arrives.
    corrupt.back() ^= 0x21;
    ASSERT_TRUE(line->write(bytesOf({corrupt, packet3(28)})));
    expectCounts(18, 2);
    // The two flags on packet 30 show up in the packet id text below as (-) and F-Bit: 1.
    writeSplit(bytesOf({packet3(29), packet3(30, 0, SX_FLAG_SIGN_MARK | SX_FLAG_COUNTED)}), 7);
    expectCounts(20, 2);
    // This tick brings the status texts up to date. No bytes are waiting, so the count has to stay
    // at 20.
    robot().fireTimer(*viewer, DLG_SerialViewer::kStreamTimer);
    EXPECT_EQ(processed(), 20);
    // duplicate 17, gap at 22, gap at 27
    EXPECT_EQ(text(IDC_SV_ERRORS), "CheckSum Errors: 2 | Sequence Errors: 3");
    EXPECT_EQ(text(IDC_SV_PACKET_ID), "P-ID: 30 | (-) | F-Bit: 1");
    EXPECT_EQ(text(IDC_SV_TIMESTAMP), "Packet Tx Latency: 130");
    EXPECT_EQ(text(IDC_SV_TEMPERATURE), "Temperature: 0.00");
}

// A packet that was never sent leaves whole frames on both sides of the gap, so the sequence
// counter alone goes up.
TEST_F(ViewerFixture, PacketsTheSimulatedChipLeavesOutCountAsSequenceErrors) {
    sim::StrixelConfig cfg;
    cfg.packetType = 3;
    cfg.rateDivisor = 10;
    useChip(cfg);
    open();
    robot().click(*viewer, IDC_SV_START_STREAMING);
    ASSERT_TRUE(waitProcessed(20));
    chip->chip().updateFaults([](sim::StrixelFaults& f) { f.dropPacket = 3; });
    // The target is counted from the current total, so twenty more packets must arrive after the
    // fault was set and the gap lies behind them.
    ASSERT_TRUE(waitProcessed(processed() + 20));
    EXPECT_EQ(ui([&] { return viewer->sequenceErrors(); }), 1);
    EXPECT_EQ(ui([&] { return viewer->badChecksums(); }), 0);
    robot().fireTimer(*viewer, DLG_SerialViewer::kStreamTimer);
    EXPECT_EQ(text(IDC_SV_ERRORS), "CheckSum Errors: 0 | Sequence Errors: 1");
}

TEST_F(ViewerFixture, StartAndStopFramesCarryTheChipAddressAndEnterResetsThePlots) {
    useLine(3, 10, 3);
    open();
    // The address goes in the upper half of the second byte: 3 gives 30 for stop and 35 for start.
    // The last byte follows it, as A5 + 30 + 2B = 100 hex. Each frame must be read off the line
    // before the next is checked.
    EXPECT_EQ(line->readExactly(3, 5.0), std::string("\xA5\x30\x2B", 3)) << "stop frame at opening";
    robot().click(*viewer, IDC_SV_START_STREAMING);
    EXPECT_EQ(line->readExactly(3, 5.0), std::string("\xA5\x35\x26", 3));
    writePackets({packet3(1, 3), packet3(2, 3), packet3(3, 3)});
    ASSERT_TRUE(waitProcessed(3));
    EXPECT_EQ(ui([&] { return viewer->plots().samples; }), 3);
    robot().pressEnter(*viewer);  // the default button: Reset Plots
    EXPECT_EQ(ui([&] { return viewer->plots().samples; }), 0);
    // A dialog's usual answer to OK is to close, which here would end the session.
    ui([&] { viewer->dispatchCommand(ui::IDOK); });  // an OK command does nothing
    EXPECT_FALSE(session->finished());
    robot().click(*viewer, IDC_SV_STOP_STREAMING);
    EXPECT_EQ(line->readExactly(3, 5.0), std::string("\xA5\x30\x2B", 3));
}

TEST_F(ViewerFixture, TitleAndTheStatusRhythmComeFromTheRegisters) {
    // Divisor 3 gives 1000 / 3, which is cut to 333.0 and not shown as 333.3.
    useLine(3, 3, 0);
    // Registers 12 and 13 supply the last two characters of the serial number. They are set before
    // open() so that the title can take them up.
    g_sxRegisterView[12] = 'A';
    g_sxRegisterView[13] = 'B';
    open();
    EXPECT_EQ(
        viewer->windowText(),
        "STRIXEL DATA VIEWER - S/N: 001234AB | Baud Rate: 115200 | Packet Type: 3 | Data Rate: 333.0 Hz");
    EXPECT_FLOAT_EQ(ui([&] { return viewer->dataRate(); }), 333.0f);
}

TEST_F(ViewerFixture, ATypeWithoutALengthIsNotStreamed) {
    useLine(10, 10, 0);
    open();
    // Without this the message box would be answered by itself, and its text could not be
    // examined.
    robot().setAutoAnswer(std::nullopt);
    robot().click(*viewer, IDC_SV_START_STREAMING);
    auto box = robot().answerMessageBox(ui::IDOK);
    EXPECT_NE(box.text.find("not supported"), std::string::npos) << box.text;
    // The refused start leaves nothing half begun: no receive thread, no stream, and the start
    // button ready for another try.
    EXPECT_FALSE(ui([&] { return viewer->receiveThreadRunning(); }));
    EXPECT_FALSE(ui([&] { return viewer->streaming(); }));
    EXPECT_TRUE(viewer->control(IDC_SV_START_STREAMING).isEnabled());
}

TEST_F(ViewerFixture, DownsamplingPlotsEveryFourthPacketAndZoomAroundDataSelectsAuto) {
    useLine(3, 10, 0);
    open();
    // Entry 2 plots one packet in four, so the twelve sent below give three samples.
    robot().select(*viewer, IDC_SV_DOWNSAMPLING, 2);
    robot().click(*viewer, IDC_SV_START_STREAMING);
    // The choice is locked while streaming, so one factor holds for the whole run.
    EXPECT_FALSE(viewer->control(IDC_SV_DOWNSAMPLING).isEnabled());
    std::vector<std::vector<uint8_t>> stream;
    for (int id = 1; id <= 12; ++id) stream.push_back(packet3(id));
    writePackets(stream);
    ASSERT_TRUE(waitProcessed(12));
    EXPECT_EQ(ui([&] { return viewer->plots().samples; }), 3);
    // Index 0 is the newest sample. It comes from packet 12, the last of its group of four: 12 x
    // 6.25e-6 x 100 = 0.0075.
    EXPECT_DOUBLE_EQ(ui([&] { return viewer->plots().history.at(0, 0); }), 12 * 6.25e-6 * 100);
    robot().click(*viewer, IDC_SV_STOP_STREAMING);
    robot().select(*viewer, IDC_SV_ZOOM_AROUND, 1);
    // The scaling list is filled anew for the data ranges, and its first entry, Auto, is selected.
    EXPECT_EQ(viewer->control(IDC_SV_ZOOM_SCALING).curSel(), 0);
    EXPECT_EQ(viewer->control(IDC_SV_ZOOM_SCALING).itemText(0), "Auto");
    // Samples and ranges gathered around zero are dropped by the switch: the history is empty and
    // the low bound is back at its value without data.
    EXPECT_EQ(ui([&] { return viewer->plots().samples; }), 0);
    EXPECT_EQ(ui([&] { return viewer->plots().low[0]; }), 500000);
}

}  // namespace
