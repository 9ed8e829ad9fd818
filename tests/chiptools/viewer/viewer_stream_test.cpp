// The viewer streaming from the simulated chip and from a scripted line: counters and status
// texts match what was sent, faults included.
#include <algorithm>
#include <string>
#include <vector>

#include "app/routines/framechecksum.h"
#include "tests/chiptools/viewer/ViewerFixture.h"

namespace {

using namespace viewertest;

std::vector<uint8_t> packet3(int id, uint8_t address = 0, uint8_t flags = 0) {
    SxPacketFields f;
    f.id = static_cast<uint8_t>(id);
    f.flags = flags;
    f.timestamp = static_cast<uint16_t>(100 + id);
    f.ch[0] = id;
    std::vector<uint8_t> bytes(64);
    bytes.resize(static_cast<size_t>(EncodePacket(3, address, f, bytes.data())));
    return bytes;
}

struct StreamCase {
    int type;
    int rateDivisor;
};

class ViewerStreams : public ViewerFixture, public ::testing::WithParamInterface<StreamCase> {};

TEST_P(ViewerStreams, EveryPacketArrivesWithoutErrors) {
    sim::StrixelConfig cfg;
    cfg.packetType = GetParam().type;
    cfg.rateDivisor = GetParam().rateDivisor;
    cfg.baudDivisor = 1;  // 921600
    g_sxBaudRate = 921600;
    useChip(cfg);
    open();
    robot().click(*viewer, IDC_SV_START_STREAMING);
    ASSERT_TRUE(ui([&] { return viewer->streaming(); }));
    ASSERT_TRUE(waitProcessed(60));
    robot().click(*viewer, IDC_SV_STOP_STREAMING);
    EXPECT_TRUE(robot().waitUntil([&] { return !chip->chip().streaming(); }))
        << "Stop Streaming pings the chip";
    const int got = processed();
    const uint64_t sent = chip->chip().packetsSent();
    EXPECT_GE(got, 60);
    EXPECT_LE(static_cast<uint64_t>(got), sent);
    // Only what the chip sent between the thread's last read and the stop frame may be missing.
    const uint64_t inFlight = 3 + 300 / static_cast<uint64_t>(GetParam().rateDivisor);
    EXPECT_GE(static_cast<uint64_t>(got) + inFlight, sent);
    EXPECT_EQ(ui([&] { return viewer->badChecksums(); }), 0);
    EXPECT_EQ(ui([&] { return viewer->sequenceErrors(); }), 0);
    EXPECT_FALSE(viewer->hasTimer(DLG_SerialViewer::kStreamTimer));
}

INSTANTIATE_TEST_SUITE_P(TypesAndRates, ViewerStreams,
                         ::testing::Values(StreamCase{1, 10}, StreamCase{3, 10}, StreamCase{3, 4},
                                           StreamCase{4, 5}, StreamCase{5, 10}, StreamCase{6, 2},
                                           StreamCase{7, 10}, StreamCase{8, 4}, StreamCase{9, 1},
                                           StreamCase{2, 10}));

TEST_F(ViewerFixture, CountersAndTextsFollowDropsDuplicatesNoiseAndSplitPackets) {
    useLine(3, 10, 0);
    open();
    robot().click(*viewer, IDC_SV_START_STREAMING);
    EXPECT_EQ(line->readExactly(6, 5.0), std::string("\xA5\x00\x5B\xA5\x05\x56", 6)) << "stop, then start";
    std::vector<std::vector<uint8_t>> stream;
    for (int id = 10; id <= 30; ++id) {
        if (id == 22) continue;                       // dropped
        if (id == 17) stream.push_back(packet3(17));  // duplicated
        stream.push_back(packet3(id, 0, id == 30 ? SX_FLAG_SIGN_MARK | SX_FLAG_COUNTED : 0));
    }
    // Corrupt id 27 and put stray bytes before id 25.
    for (auto& p : stream) {
        if (p[2] == 27) p.back() ^= 0x21;
    }
    writePackets({stream.begin(), stream.begin() + 14});  // up to id 24
    ASSERT_TRUE(line->write("\x33\x44\x55"));
    std::this_thread::sleep_for(10ms);
    // The rest split at odd places.
    std::string rest;
    for (auto it = stream.begin() + 14; it != stream.end(); ++it) rest.append(it->begin(), it->end());
    for (size_t at = 0; at < rest.size(); at += 11) {
        ASSERT_TRUE(line->write(rest.substr(at, 11)));
        std::this_thread::sleep_for(4ms);
    }
    ASSERT_TRUE(waitProcessed(20));
    std::this_thread::sleep_for(100ms);
    robot().fireTimer(*viewer, DLG_SerialViewer::kStreamTimer);
    EXPECT_EQ(processed(), 20);
    // duplicate 17, gap at 22, gap at 27
    EXPECT_EQ(text(IDC_SV_ERRORS), "CheckSum Errors: 2 | Sequence Errors: 3");
    EXPECT_EQ(text(IDC_SV_PACKET_ID), "P-ID: 30 | (-) | F-Bit: 1");
    EXPECT_EQ(text(IDC_SV_TIMESTAMP), "Packet Tx Latency: 130");
    EXPECT_EQ(text(IDC_SV_TEMPERATURE), "Temperature: 0.00");
}

TEST_F(ViewerFixture, StartAndStopFramesCarryTheChipAddressAndEnterResetsThePlots) {
    useLine(3, 10, 3);
    open();
    EXPECT_EQ(line->readExactly(3, 5.0), std::string("\xA5\x30\x2B", 3)) << "stop frame at opening";
    robot().click(*viewer, IDC_SV_START_STREAMING);
    EXPECT_EQ(line->readExactly(3, 5.0), std::string("\xA5\x35\x26", 3));
    writePackets({packet3(1, 3), packet3(2, 3), packet3(3, 3)});
    ASSERT_TRUE(waitProcessed(3));
    EXPECT_EQ(ui([&] { return viewer->plots().samples; }), 3);
    robot().pressEnter(*viewer);  // the default button: Reset Plots
    EXPECT_EQ(ui([&] { return viewer->plots().samples; }), 0);
    ui([&] { viewer->dispatchCommand(ui::IDOK); });  // an OK command does nothing
    EXPECT_FALSE(session->finished());
    robot().click(*viewer, IDC_SV_STOP_STREAMING);
    EXPECT_EQ(line->readExactly(3, 5.0), std::string("\xA5\x30\x2B", 3));
}

TEST_F(ViewerFixture, TitleAndTheStatusRhythmComeFromTheRegisters) {
    useLine(3, 3, 0);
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
    robot().setAutoAnswer(std::nullopt);
    robot().click(*viewer, IDC_SV_START_STREAMING);
    auto box = robot().answerMessageBox(ui::IDOK);
    EXPECT_NE(box.text.find("not supported"), std::string::npos) << box.text;
    EXPECT_FALSE(ui([&] { return viewer->receiveThreadRunning(); }));
    EXPECT_FALSE(ui([&] { return viewer->streaming(); }));
    EXPECT_TRUE(viewer->control(IDC_SV_START_STREAMING).isEnabled());
}

TEST_F(ViewerFixture, DownsamplingPlotsEveryFourthPacketAndZoomAroundDataSelectsAuto) {
    useLine(3, 10, 0);
    open();
    robot().select(*viewer, IDC_SV_DOWNSAMPLING, 2);
    robot().click(*viewer, IDC_SV_START_STREAMING);
    EXPECT_FALSE(viewer->control(IDC_SV_DOWNSAMPLING).isEnabled());
    std::vector<std::vector<uint8_t>> stream;
    for (int id = 1; id <= 12; ++id) stream.push_back(packet3(id));
    writePackets(stream);
    ASSERT_TRUE(waitProcessed(12));
    EXPECT_EQ(ui([&] { return viewer->plots().samples; }), 3);
    EXPECT_DOUBLE_EQ(ui([&] { return viewer->plots().history.at(0, 0); }), 12 * 6.25e-6 * 100);
    robot().click(*viewer, IDC_SV_STOP_STREAMING);
    robot().select(*viewer, IDC_SV_ZOOM_AROUND, 1);
    EXPECT_EQ(viewer->control(IDC_SV_ZOOM_SCALING).curSel(), 0);
    EXPECT_EQ(viewer->control(IDC_SV_ZOOM_SCALING).itemText(0), "Auto");
    EXPECT_EQ(ui([&] { return viewer->plots().samples; }), 0);
    EXPECT_EQ(ui([&] { return viewer->plots().low[0]; }), 500000);
}

}  // namespace
