// The utilities page's wireless signal test in the standard-mode main dialog, over simulated
// receivers, transmitters and the trackers behind them on pseudo-terminals: what each set of
// radio devices shows, a new reading at each tick, and the ways the test ends. The test opens
// the library with the normal timing, so what it finds hangs on the radio devices answering
// within the core's short reply windows: timing tests.
#include <functional>
#include <map>

#include "app/shared/AppGlobals.h"
#include "tests/stations/utilities/UtilitiesMainFixture.h"

namespace {

// Register 6 of a receiver or transmitter holds its signal; the core shows raw - 15 dB.
constexpr uint8_t kSignalRegister = 6;
int db(uint8_t raw) {
    return raw - 15;
}

class WirelessTest : public UtilitiesMainFixture {
  protected:
    // The receiver's and each transmitter's signal (transmitter k is device 2k - 1).
    void setSignals(sim::PtyStation& s, uint8_t receiver, const std::vector<uint8_t>& transmitters) {
        s.bus().setRegister(0, kSignalRegister, receiver);
        for (size_t k = 0; k < transmitters.size(); ++k)
            s.bus().setRegister(static_cast<int>(2 * k + 1), kSignalRegister, transmitters[k]);
    }
    std::string deviceLine(int k, const char* side, int value) {
        char text[40];
        std::snprintf(text, sizeof text, "Dev %02d %s: %d dB", k, side, value);
        return text;
    }
};

struct Case {
    const char* name;
    std::function<void(tbtest::StationBench&)> stations;
    const char* box;  // nullptr: the test runs
    int devices;      // what line 16 shows while it runs
};

class WirelessCases : public WirelessTest, public ::testing::WithParamInterface<Case> {};

TEST_P(WirelessCases, ShowsTheBoxOrTheLinksOfTheOneReceiver) {
    const Case& c = GetParam();
    c.stations(bench);
    open();
    click(IDC_UT_WIRELESS_SIGNAL_LOSS);
    if (c.box) {
        EXPECT_EQ(boxTexts(), std::vector<std::string>{c.box});
        EXPECT_EQ(session.record().messageBoxes.at(0).caption, "Receiver Connection");
        EXPECT_FALSE(pageTimer());
        EXPECT_FALSE(enabled(IDC_CANCEL_TESTS)) << "code 7";
        EXPECT_TRUE(enabled(IDC_CONNECT));
        for (int i = 0; i < 26; ++i) EXPECT_EQ(g_statusLines.get(i), "") << i;
        return;
    }
    EXPECT_EQ(line(2), "WIRELESS SIGNAL STRENGTH TEST");
    EXPECT_TRUE(pageTimer());
    EXPECT_TRUE(enabled(IDC_CANCEL_TESTS));
    EXPECT_FALSE(enabled(IDC_CONNECT)) << "no search beside the test";
    tick();
    EXPECT_EQ(line(15), "RECEIVERS DETECTED: 1");
    EXPECT_EQ(line(16), "DEVICES DETECTED: " + std::to_string(c.devices));
    if (c.devices == 0) {
        for (int i : {3, 4, 6, 7, 9, 10, 11, 12}) EXPECT_EQ(line(i), "") << i;
    }
}

void oneReceiver(tbtest::StationBench& b) {
    b.addReceiverStation(1, 128, 4);
}

INSTANTIATE_TEST_SUITE_P(
    Receivers, WirelessCases,
    ::testing::Values(Case{"OneKind2048Receiver", oneReceiver, nullptr, 4},
                      Case{"Kind1024CountsAsNone", [](auto& b) { b.addReceiverStation(1, 31, 1); },
                           "No Receivers Detected.\n\nCheck hardware before proceeding.", 0},
                      Case{"NoLink", [](auto& b) { b.addImu(1, 50, tbtest::StationBench::imuImage(12, 1)); },
                           "No Receivers Detected.\n\nCheck hardware before proceeding.", 0},
                      Case{"EightLinks",
                           [](auto& b) {
                               b.addReceiverStation(1, 128, 4);
                               b.addReceiverStation(2, 128, 4);
                           },
                           "Multiple Receivers Detected.\n\nConnect only 1 to proceed.", 0},
                      Case{"AnImuOnAnotherPort",
                           [](auto& b) {
                               b.addReceiverStation(1, 128, 3);
                               b.addImu(2, 50, tbtest::StationBench::imuImage(12, 1));
                           },
                           nullptr, 0}),
    [](const auto& info) { return std::string(info.param.name); });

TEST_F(WirelessTest, EachTickShowsTheSignalOfEveryLinkAsItIsNow) {
    sim::PtyStation& s = bench.addReceiverStation(1, 128, 4);
    setSignals(s, 3, {1, 5, 9, 14});
    open();
    click(IDC_UT_WIRELESS_SIGNAL_LOSS);
    tick();
    const int lines[] = {3, 6, 9, 11};
    const int tx[] = {1, 5, 9, 14};
    for (int k = 1; k <= 4; ++k) {
        EXPECT_EQ(line(lines[k - 1]), deviceLine(k, "Rx", db(3))) << k;
        EXPECT_EQ(line(lines[k - 1] + 1), deviceLine(k, "Tx", db(tx[k - 1]))) << k;
    }
    setSignals(s, 10, {12, 2, 7, 0});
    tick();
    EXPECT_EQ(line(3), deviceLine(1, "Rx", db(10)));
    EXPECT_EQ(line(4), deviceLine(1, "Tx", db(12)));
    EXPECT_EQ(line(7), deviceLine(2, "Tx", db(2)));
    EXPECT_EQ(line(10), deviceLine(3, "Tx", db(7)));
    EXPECT_EQ(line(12), deviceLine(4, "Tx", db(0)));
}

TEST_F(WirelessTest, CancelEndsItAtTheNextTickAndClosesItsOpen) {
    sim::PtyStation& s = bench.addReceiverStation(1, 128, 4);
    open();
    click(IDC_UT_WIRELESS_SIGNAL_LOSS);
    tick();
    session.robot().click(*dlg, IDC_CANCEL_TESTS);
    tick();
    EXPECT_EQ(line(25), "[OPERATION CANCELLED]");
    EXPECT_FALSE(pageTimer());
    EXPECT_FALSE(enabled(IDC_CANCEL_TESTS)) << "code 7";
    EXPECT_TRUE(enabled(IDC_CONNECT));
    EXPECT_FALSE(g_cancelTests.load()) << "the flags are cleared at the end";
    EXPECT_TRUE(portClosed(1, s));
}

TEST_F(WirelessTest, AStaleCancelDoesNotEndANewRun) {
    bench.addReceiverStation(1, 128, 4);
    open();
    g_cancelTests = true;
    g_testLoopEnded = true;
    click(IDC_UT_WIRELESS_SIGNAL_LOSS);
    tick();
    EXPECT_TRUE(pageTimer());
    EXPECT_EQ(line(16), "DEVICES DETECTED: 4");
    EXPECT_NE(line(25), "[OPERATION CANCELLED]");
}

TEST_F(WirelessTest, AnotherButtonEndsItAtOnceWithItsPortsClosed) {
    sim::PtyStation& s = bench.addReceiverStation(1, 128, 4);
    open();
    click(IDC_UT_WIRELESS_SIGNAL_LOSS);
    tick();
    click(IDC_UT_DETECT_SERIAL_PORTS);
    EXPECT_FALSE(pageTimer());
    EXPECT_EQ(line(25), "[OPERATION CANCELLED]");
    EXPECT_TRUE(portClosed(1, s));
    // The receiver's port was free again when the ports were counted.
    EXPECT_EQ(boxTexts(), std::vector<std::string>{"Detected 1 Serial Ports."});
}

}  // namespace
