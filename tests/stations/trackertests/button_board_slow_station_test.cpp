// The extended button board over a hand-held IMU station on the test clock that falls silent as
// the board opens, for a moment or for good, its ticks given as its timer gives them: the
// station's IMU is started again tick after tick until it answers or has had its twenty starts,
// no tick holds the window longer than a click may wait for it, and once the station has
// answered, its silence costs a tick one time-out at most.
#include <gtest/gtest.h>

#include <memory>
#include <numeric>
#include <vector>

#include "res/ResourceIds.h"
#include "sim/stations/handheld.h"
#include "stations/trackertests/DLG_ExtButtonBoard.h"
#include "tests/stations/trackertests/ClockedTicks.h"
#include "tests/stations/trackertests/DialogFixture.h"
#include "tests/stations/trackertests/LineStation.h"

namespace trktest {
namespace {

// The window serves clicks between ticks: no click waits longer than a tick.
constexpr double kLongestTick = 0.25;
constexpr int kImuStart = 5;
constexpr uint16_t kButtons1And2 = 0x0006;

class SilentBoard : public DialogFixture<DLG_ExtButtonBoard> {
  protected:
    SilentBoard() {
        station = std::make_unique<LineStation>(sim::handheldImuDevice(0, 55, inputs));
        inputs->setBoardButtons(kButtons1And2);
    }
    ~SilentBoard() override {
        session.reset();
        dlg.reset();
        station.reset();
    }
    // Ticks until the condition holds, at most so many.
    bool tickUntil(const std::function<bool()>& condition, int most = 100) {
        for (int n = 0; n < most && !condition(); ++n) ticks.tick([&] { tick(); });
        return condition();
    }
    bool boxShown() { return !session->record().messageBoxes.empty(); }

    std::shared_ptr<sim::HandheldInputs> inputs = std::make_shared<sim::HandheldInputs>();
    std::unique_ptr<LineStation> station;
    ClockedTicks ticks{DLG_ExtButtonBoard::kTimerMs / 1000.0};
};

TEST_F(SilentBoard, AGlitchAsTheBoardOpensIsRiddenOut) {
    station->silenceFor(0.3);
    open(LineStation::devices());
    ASSERT_TRUE(tickUntil([&] { return checked(IDC_BB_BUTTON1) || boxShown(); }));
    EXPECT_FALSE(boxShown());
    EXPECT_TRUE(checked(IDC_BB_BUTTON1 + 1)) << "button 2";
    EXPECT_FALSE(checked(IDC_BB_BUTTON1 + 2)) << "button 3";
    const int starts = station->commandsSeen()[kImuStart];
    EXPECT_GT(starts, 1) << "the starts the glitch went unanswered";
    EXPECT_LT(starts, 20);
    EXPECT_LE(ticks.longest(), kLongestTick);
}

TEST_F(SilentBoard, AStationSilentThroughEveryStartGetsTheBox) {
    station->silence();
    open(LineStation::devices());
    int ticked = 0;
    for (; ticked < 100 && !boxShown(); ++ticked) ticks.tick([&] { tick(); });
    ASSERT_TRUE(boxShown());
    EXPECT_EQ(session->record().messageBoxes[0].text, "Failed to Get Data");
    EXPECT_EQ(station->commandsSeen(), (Commands{{kImuStart, 20}})) << "twenty starts";
    EXPECT_GT(ticked, 2) << "the starts are spread over the ticks";
    EXPECT_LE(ticks.longest(), kLongestTick);
    EXPECT_FALSE(session->onUi([&] { return dlg->hasTimer(1); })) << "the test stops";
}

// Its first start is answered, though wrongly (the reply fails its check), then nothing more: the
// station has fallen silent, and each further start opens a tick of its own.
TEST_F(SilentBoard, AStationFallenSilentCostsATickOneTimeOutAtMost) {
    constexpr int kStartReplyBytes = 1;  // the start's echo
    station->spoilReplies(1);
    station->silentAfterBytes(kStartReplyBytes);
    open(LineStation::devices());
    std::vector<int> startsPerTick;
    for (int n = 0; n < 100 && !boxShown(); ++n) {
        ticks.tick([&] { tick(); });
        startsPerTick.push_back(station->commandsSeen()[kImuStart]);
    }
    ASSERT_TRUE(boxShown());
    EXPECT_EQ(session->record().messageBoxes[0].text, "Failed to Get Data");
    ASSERT_FALSE(startsPerTick.empty());
    EXPECT_EQ(startsPerTick[0], 2) << "the start answered wrongly, then the first that meets the silence";
    for (size_t n = 1; n < startsPerTick.size(); ++n) EXPECT_LE(startsPerTick[n], 1) << "tick " << n;
    EXPECT_EQ(std::accumulate(startsPerTick.begin(), startsPerTick.end(), 0), 20) << "twenty starts";
    EXPECT_LE(ticks.longest(), kLongestTick);
}

}  // namespace
}  // namespace trktest
