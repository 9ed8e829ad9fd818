// The extended button board run from the IMU page over a simulated station whose IMU reports the
// board's samples among its reply items: the sample sequence in the boxes, a station silent for a
// moment as the board opens, and a board stuck on one kind of sample. Each read hangs on the
// station answering in time, hence the timing label.
#include <chrono>
#include <memory>

#include "res/ResourceIds.h"
#include "sim/stations/handheld.h"
#include "stations/trackertests/DLG_ExtButtonBoard.h"
#include "tests/stations/trackertests/StationPageFixture.h"

namespace {

constexpr uint16_t bit(int n) {
    return static_cast<uint16_t>(1u << n);
}
constexpr uint16_t kButtons1To8 = 0x01FE, kButtons9To15 = 0xFE00;

int boxOf(int button) {
    return button == 0 ? IDC_BB_BUTTON0 : IDC_BB_BUTTON1 + button - 1;
}

class ButtonBoardFromThePage : public StationPageFixture {
  protected:
    void openBoard(double silentFor = 0) {
        sim::PtyStation& station = bench.addImuDevice(1, sim::handheldImuDevice(0, 55, inputs),
                                                      tbtest::StationBench::imuImage(12, 88));
        connectToStation();
        if (silentFor > 0) {
            const double until = sim::PtyHost::now() + silentFor;
            station.bus().updateFaults(0, [until](sim::StationFaults& f) { f.silentUntil = until; });
        }
        ASSERT_EQ(activePage(), &dlg->m_imuPage);
        clickOnPage(IDC_IMU_EXT_BUTTON_BOARD);
        ASSERT_NE(tool<DLG_ExtButtonBoard>(), nullptr);
    }
    // The board's ticks one at a time: its own timer is stopped.
    void stopTimer() {
        onUi([&] { tool()->killTimer(1); });
    }
    // Ticks until the board shows its next sample: the wait for it may span several ticks.
    void nextSample() {
        const auto kind = [&] {
            return onUi([&] { return tool<DLG_ExtButtonBoard>()->model().lastKind(); });
        };
        const int before = kind();
        for (int n = 0; n < 40 && kind() == before && boxes().empty(); ++n)
            onUi([&] { tool<DLG_ExtButtonBoard>()->OnTimer(1); });
        session.robot().settle();
        ASSERT_NE(kind(), before) << "no sample of the other kind";
    }
    std::vector<int> pressedButtons() {
        std::vector<int> pressed;
        for (int b = 0; b < kBoardButtons; ++b)
            if (checked(boxOf(b))) pressed.push_back(b);
        return pressed;
    }
    std::vector<ui::headless::MessageBoxRecord> boxes() { return session.record().messageBoxes; }

    std::shared_ptr<sim::HandheldInputs> inputs = std::make_shared<sim::HandheldInputs>();
};

TEST_F(ButtonBoardFromThePage, TheSampleSequenceFillsTheBoxesUntilAllButtonsAreTested) {
    for (int c = 0; c < 4; ++c) inputs->setAnalog(c, static_cast<uint8_t>(10 * (c + 1)));
    inputs->queueBoardButtons({bit(5), kButtons1To8, kButtons9To15});
    openBoard();
    stopTimer();
    for (int c = 0; c < 4; ++c) EXPECT_EQ(toolText(IDC_BB_ANALOG0 + c), "") << c;

    nextSample();  // a button sample: button 5 pressed, button 0 with it
    EXPECT_EQ(pressedButtons(), (std::vector<int>{0, 5}));
    EXPECT_EQ(toolText(IDC_BB_ANALOG0), "Analog 0: 10");
    EXPECT_EQ(toolText(IDC_BB_ANALOG0 + 1), "Analog 1: 20");
    EXPECT_EQ(toolText(IDC_BB_ANALOG0 + 2), "");

    nextSample();  // an analog sample clears box 0 only
    EXPECT_EQ(pressedButtons(), (std::vector<int>{5}));
    EXPECT_EQ(toolText(IDC_BB_ANALOG0 + 2), "Analog 2: 30");
    EXPECT_EQ(toolText(IDC_BB_ANALOG0 + 3), "Analog 3: 40");
    EXPECT_FALSE(checked(IDC_BB_ALL_BUTTONS_TESTED));

    nextSample();
    EXPECT_EQ(pressedButtons(), (std::vector<int>{0, 1, 2, 3, 4, 5, 6, 7, 8}));
    nextSample();
    EXPECT_FALSE(checked(IDC_BB_ALL_BUTTONS_TESTED)) << "buttons 9 to 15 not seen yet";
    nextSample();
    EXPECT_EQ(pressedButtons(), (std::vector<int>{0, 9, 10, 11, 12, 13, 14, 15}));
    EXPECT_TRUE(checked(IDC_BB_ALL_BUTTONS_TESTED));
    EXPECT_FALSE(checked(IDC_BB_ANALOG_LIMITS_HIT)) << "no limits are given";
    const auto model = onUi([&] { return tool<DLG_ExtButtonBoard>()->model(); });
    for (int b = 0; b < kBoardButtons; ++b) EXPECT_TRUE(model.seen(b)) << b;

    session.robot().pressEscape(*tool());  // RESET: the boxes and flags go
    EXPECT_TRUE(pressedButtons().empty());
    EXPECT_NE(tool(), nullptr) << "Escape does not close it";
    session.robot().click(*tool(), IDC_BB_CLOSE);
    EXPECT_TRUE(waitFor([&] { return tool() == nullptr; }));
    EXPECT_TRUE(boxes().empty());
}

TEST_F(ButtonBoardFromThePage, AStationSilentForAMomentAsTheBoardOpensShowsItsButtons) {
    inputs->setBoardButtons(bit(1) | bit(2));
    openBoard(0.3);
    ASSERT_TRUE(waitFor([&] { return checked(boxOf(1)) || !boxes().empty(); }));
    EXPECT_TRUE(boxes().empty());
    EXPECT_TRUE(checked(boxOf(2)));
    EXPECT_FALSE(checked(boxOf(3)));
    session.robot().click(*tool(), IDC_BB_CLOSE);
    EXPECT_TRUE(waitFor([&] { return tool() == nullptr; }));
}

TEST_F(ButtonBoardFromThePage, AStuckKindStopsTheTestAfterOneAndAHalfSecondsForGood) {
    inputs->setBoardButtons(bit(3));
    openBoard();
    ASSERT_TRUE(waitFor([&] { return checked(boxOf(3)); })) << "the board runs on its own timer";
    inputs->setStuckKind(0);
    const auto stuck = std::chrono::steady_clock::now();
    ASSERT_TRUE(waitFor([&] { return !boxes().empty(); }, std::chrono::seconds(10)));
    const double waited = std::chrono::duration<double>(std::chrono::steady_clock::now() - stuck).count();
    EXPECT_GE(waited, 1.5);
    EXPECT_EQ(boxes()[0].text, "Failed to Get Data");
    EXPECT_EQ(boxes()[0].caption, "ERROR");
    session.robot().settle();
    EXPECT_FALSE(onUi([&] { return tool()->hasTimer(1); }));
    EXPECT_TRUE(checked(boxOf(3))) << "the boxes keep their state";

    session.robot().click(*tool(), IDC_BB_RESET);
    EXPECT_FALSE(onUi([&] { return tool()->hasTimer(1); })) << "RESET does not restart it";
    const uint64_t samples = inputs->samples();
    std::this_thread::sleep_for(std::chrono::milliseconds(300));
    EXPECT_EQ(inputs->samples(), samples) << "nothing is read after the failure";
    EXPECT_EQ(boxes().size(), 1u);
    session.robot().click(*tool(), IDC_BB_CLOSE);
    EXPECT_TRUE(waitFor([&] { return tool() == nullptr; }));
}

}  // namespace
