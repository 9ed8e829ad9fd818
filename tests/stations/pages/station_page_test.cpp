// The three station pages as a technician uses them: the self tests handed to the main dialog,
// the static calibration test and the warm-up display run by the page until Cancel, the
// calibration data check, and the buttons that go off and come back.
#include <gtest/gtest.h>

#include <algorithm>

#include "stations/pages/TAB_BRINDLE.h"
#include "stations/pages/TAB_CORRIN.h"
#include "stations/pages/TAB_IMU.h"
#include "stations/selftest/WarmupDisplay.h"
#include "stations/trackertests/DLG_InertialResponse.h"
#include "tests/stations/pages/PageFixture.h"

namespace {

using Message = RecordingHost::Message;

// A tool button, the dialog it runs and the button that closes that dialog.
struct ToolDialog {
    int button, dialog, close;
};

// What sets each page apart, as its description gives it.
template <class P>
struct Facts;

template <>
struct Facts<TAB_IMU> {
    // The g_imuPageActive value this page must leave behind is 1, while both tracker pages must
    // leave 0.
    static constexpr int staticId = IDC_IMU_STATIC_CALIBRATION, warmupId = IDC_IMU_WARMUP,
                         checkId = IDC_IMU_CALIBRATION_CHECK, joystickId = 0, imuPageActive = 1;
    // The order matters: enabledButtons() walks this list and the tests compare the result with it
    // as a whole. A button missing here goes unnoticed when it is wrongly on or off, because only
    // listed ids are asked for.
    static std::vector<int> buttons() {
        return {IDC_STATION_SELF_TESTS,    IDC_IMU_EXT_BUTTON_BOARD,   IDC_STATION_INERTIAL_RESPONSE,
                IDC_STATION_LATENCY_TESTS, IDC_IMU_STATIC_CALIBRATION, IDC_IMU_WARMUP,
                IDC_IMU_CALIBRATION_CHECK};
    }
    // Null says there is no family flag to look at, so the self-test case skips that check for
    // this page.
    static std::atomic<bool>* family() { return nullptr; }
    // Each entry needs the close button of its own dialog, since the test that walks the list must
    // end one modal dialog before it clicks the next button.
    static std::vector<ToolDialog> tools() {
        return {{IDC_IMU_EXT_BUTTON_BOARD, IDD_EXT_BUTTON_BOARD, IDC_BB_CLOSE},
                {IDC_STATION_INERTIAL_RESPONSE, IDD_INERTIAL_RESPONSE, IDC_IR_DONE},
                {IDC_STATION_LATENCY_TESTS, IDD_LATENCY, IDC_LT_DONE}};
    }
    static constexpr const char* selfTestText =
        "1. Place the sensor on a level surface.\n2. Make sure that the cube is upright (z-axis "
        "perpendicular to "
        "gravity).  \n3. Leave cube still during tests.";
    // Both tests show the same instructions on this page, whereas the tracker pages have a
    // separate text for the static test.
    static constexpr const char* staticText = selfTestText;
    static constexpr const char* notCalibrated = "Aborting - device not calibrated.";
    static constexpr const char* notCalibratedTitle = "Warning";
};

// Holds what the two tracker pages have in common. The specializations below inherit it and add
// the button list, the family flag, the tool dialogs and the static test's text, which differ
// between them.
struct TrackerFacts {
    static constexpr int staticId = IDC_TRACKER_STATIC_CALIBRATION, warmupId = IDC_TRACKER_WARMUP,
                         checkId = IDC_TRACKER_CALIBRATION_CHECK, joystickId = IDC_TRACKER_JOYSTICK,
                         imuPageActive = 0;
    static constexpr const char* selfTestText =
        "1. Place the sensor on a level surface.\n2. Make sure that the device is upright (Z-Axis "
        "perpendicular to "
        "the ground).  \n3. Leave device still for tests.";
    static constexpr const char* notCalibrated = "DEVICE NOT CALIBRATED";
    static constexpr const char* notCalibratedTitle = "WARNING";
};

template <>
struct Facts<TAB_CORRIN> : TrackerFacts {
    static std::vector<int> buttons() {
        return {IDC_STATION_SELF_TESTS, IDC_STATION_INERTIAL_RESPONSE, IDC_STATION_LATENCY_TESTS,
                IDC_TRACKER_MIC_LIFE,   IDC_TRACKER_JOYSTICK,          IDC_TRACKER_STATIC_CALIBRATION,
                IDC_TRACKER_WARMUP,     IDC_TRACKER_CALIBRATION_CHECK};
    }
    // Points at the live global, so a test reads the flag's value after the click and not a copy
    // taken earlier.
    static std::atomic<bool>* family() { return &g_familyCorrin; }
    static std::vector<ToolDialog> tools() {
        return {{IDC_STATION_INERTIAL_RESPONSE, IDD_INERTIAL_RESPONSE, IDC_IR_DONE},
                {IDC_STATION_LATENCY_TESTS, IDD_LATENCY, IDC_LT_DONE},
                {IDC_TRACKER_MIC_LIFE, IDD_MIC_LIFE, IDC_MIC_DONE},
                {IDC_TRACKER_JOYSTICK, IDD_JOYSTICK, IDC_JS_DONE}};
    }
    static constexpr const char* staticText =
        "1. Place the sensor on a level surface.\n2. Make sure that the device is upright (S/N is readable, "
        "Z-Axis "
        "perpendicular to the ground).  \n3. Leave sensor still during tests.";
};

template <>
struct Facts<TAB_BRINDLE> : TrackerFacts {
    // This page has the other tracker page's buttons plus the button board, so a button added to
    // that list is expected here too.
    static std::vector<int> buttons() {
        std::vector<int> b = Facts<TAB_CORRIN>::buttons();
        b.push_back(IDC_TRACKER_EXT_BUTTON_BOARD);
        return b;
    }
    static std::atomic<bool>* family() { return &g_familyBrindle; }
    // Built like buttons(): the shared tools come first and the button board is appended, so its
    // dialog is run last.
    static std::vector<ToolDialog> tools() {
        std::vector<ToolDialog> t = Facts<TAB_CORRIN>::tools();
        t.push_back({IDC_TRACKER_EXT_BUTTON_BOARD, IDD_EXT_BUTTON_BOARD, IDC_BB_CLOSE});
        return t;
    }
    // Differs from the other tracker page's text only in its last sentence, which says "device"
    // where that one says "sensor". The tests compare the whole string, so the two must stay
    // apart.
    static constexpr const char* staticText =
        "1. Place the sensor on a level surface.\n2. Make sure that the device is upright (S/N is readable, "
        "Z-Axis "
        "perpendicular to the ground).  \n3. Leave device still during tests.";
};

// The base class depends on P, so its members are reached through this-> here and in the tests;
// without it the compiler would not look for them in the base.
template <class P>
class StationPageTest : public PageFixture<P> {
  protected:
    using F = Facts<P>;
    StationPageTest() {
        this->station->joysticks = 1;  // every button can be on
        // A revision other than 0 makes the station count as calibrated. It is set in the
        // constructor, before a test calls open(), so a test can still put 0 there to get the
        // refusal.
        this->station->record.revision = 31;
    }
    // The buttons that are on, in the page's order.
    std::vector<int> enabledButtons() {
        std::vector<int> on;
        for (int id : F::buttons())
            if (this->enabled(id)) on.push_back(id);
        return on;
    }
    // Looks for the message anywhere in the list, for cases where its place does not matter. Where
    // order counts, the tests compare the whole list or its ends instead.
    bool sent(const Message& m) {
        const auto all = this->messages();
        return std::find(all.begin(), all.end(), m) != all.end();
    }
};

using Pages = ::testing::Types<TAB_IMU, TAB_CORRIN, TAB_BRINDLE>;
// Every TYPED_TEST of this suite is built and run once for each page, with TypeParam as the page
// and F as its facts.
TYPED_TEST_SUITE(StationPageTest, Pages);

TYPED_TEST(StationPageTest, OpensIdleWithEveryButtonOn) {
    // Starts from the opposite value (0 for the IMU page, 1 for a tracker), so the check below can
    // pass only if opening the page sets the flag.
    g_imuPageActive = 1 - TestFixture::F::imuPageActive;
    this->open();
    EXPECT_EQ(this->statusText(), "[ SYSTEM IS IDLE ]");
    EXPECT_EQ(this->enabledButtons(), TestFixture::F::buttons());
    EXPECT_EQ(g_imuPageActive.load(), TestFixture::F::imuPageActive);
    EXPECT_FALSE(this->timerRuns());
}

TYPED_TEST(StationPageTest, SelfTestsGoToTheMainDialogWithTheButtonsOff) {
    this->open();
    g_statusLines.set(5, "older result");
    g_statusLines.set(26, "prompt");
    g_failureCount = 3;
    g_testRunEnded = true;
    this->click(IDC_STATION_SELF_TESTS);
    EXPECT_TRUE(this->enabledButtons().empty());
    // The whole list is compared, so the click must hand over the run with this one message and
    // send nothing else.
    EXPECT_EQ(this->messages(), (std::vector<Message>{{WM_APP_RUN_SELF_TESTS, 1, 0}}));
    EXPECT_TRUE(this->timerRuns());
    EXPECT_EQ(g_failureCount.load(), 0);
    EXPECT_FALSE(g_testRunEnded.load());
    EXPECT_EQ(g_statusLines.get(5), "");
    EXPECT_EQ(g_statusLines.get(26), "prompt");
    const auto boxes = this->boxes();
    ASSERT_EQ(boxes.size(), 1u);
    EXPECT_EQ(boxes[0].caption, "IMU SELF-TEST INSTRUCTIONS");
    EXPECT_EQ(boxes[0].text, TestFixture::F::selfTestText);
    // Family is null for the IMU page, which leaves the flag check to the tracker pages.
    if (std::atomic<bool>* family = TestFixture::F::family()) {
        EXPECT_TRUE(family->load());
    }
}

TYPED_TEST(StationPageTest, InstructionsCanBeSwitchedOff) {
    // Set before either click, so both the static test and the self tests have to go without their
    // box.
    g_showInstructions = 0;
    this->open();
    this->click(TestFixture::F::staticId);
    // Ends the static test at the next tick, which brings the buttons back. Without this the
    // self-test button would still be off when it is clicked below.
    g_cancelTests = true;
    this->tick();
    this->click(IDC_STATION_SELF_TESTS);
    EXPECT_TRUE(this->boxes().empty());
    EXPECT_TRUE(this->timerRuns());
}

TYPED_TEST(StationPageTest, DuringARunOnlyTheRunsEndFlagsEndTheWatch) {
    this->open();
    this->click(IDC_STATION_SELF_TESTS);
    // Cancel belongs to the run: the page neither ends nor touches the IMUs.
    g_cancelTests = true;
    this->tick();
    EXPECT_TRUE(this->timerRuns());
    EXPECT_EQ(this->statusText(), "[ PROCESS RUNNING ]");
    EXPECT_TRUE(this->enabledButtons().empty());
    // This flag, unlike the cancel flag that is still set, makes the next tick stop the timer and
    // turn the buttons on.
    g_testRunEnded = true;
    this->tick();
    EXPECT_FALSE(this->timerRuns());
    EXPECT_EQ(this->statusText(), "[ SYSTEM IS IDLE ]");
    EXPECT_EQ(this->enabledButtons(), TestFixture::F::buttons());
    // The counters stay at 0 through both ticks: watching a run reads no sample and changes no IMU
    // mode. The page also leaves out the finished message that it sends when its own static test
    // or warm-up is cancelled.
    EXPECT_EQ(this->station->reads.load(), 0);
    EXPECT_EQ(this->station->testModes.load(), 0);
    EXPECT_EQ(this->station->normalModes.load(), 0);
    EXPECT_FALSE(this->sent({WM_APP_TEST_FINISHED, 0, 0}));
}

TYPED_TEST(StationPageTest, ACancelledRunEndsTheWatchToo) {
    this->open();
    this->click(IDC_STATION_SELF_TESTS);
    // The second of the two end flags. It is set alone, with g_testRunEnded still false, to show
    // that either one is enough.
    g_testLoopEnded = true;
    this->tick();
    EXPECT_FALSE(this->timerRuns());
    EXPECT_EQ(this->enabledButtons(), TestFixture::F::buttons());
}

TYPED_TEST(StationPageTest, AnUncalibratedStationRefusesTheStaticTest) {
    // Replaces the 31 from the constructor before the page opens, which turns the click into a
    // refusal.
    this->station->record.revision = 0;
    this->open();
    this->click(TestFixture::F::staticId);
    const auto boxes = this->boxes();
    ASSERT_EQ(boxes.size(), 1u);
    EXPECT_EQ(boxes[0].text, TestFixture::F::notCalibrated);
    EXPECT_EQ(boxes[0].caption, TestFixture::F::notCalibratedTitle);
    EXPECT_FALSE(this->timerRuns());
    // The refusal has to come before any side effect: no test mode, no message, no timer, and the
    // buttons stay on.
    EXPECT_EQ(this->station->testModes.load(), 0);
    EXPECT_TRUE(this->messages().empty());
    EXPECT_EQ(this->enabledButtons(), TestFixture::F::buttons());
}

TYPED_TEST(StationPageTest, TheStaticTestRunsUntilCancel) {
    this->station->script({GoodSample()});
    this->open();
    this->click(TestFixture::F::staticId);
    ASSERT_EQ(this->boxes().size(), 1u);
    EXPECT_EQ(this->boxes()[0].caption, "CALIBRATION BIAS TEST INSTRUCTIONS");
    EXPECT_EQ(this->boxes()[0].text, TestFixture::F::staticText);
    EXPECT_EQ(this->station->testModes.load(), 1);
    // The click itself sends the update ending in 5, before any tick. The updates sent by ticks
    // end in 0, which is how the checks below tell them apart.
    EXPECT_EQ(this->messages().front(), (Message{WM_APP_STATUS_UPDATE, 0, 5}));
    EXPECT_TRUE(this->enabledButtons().empty());
    this->tick();
    EXPECT_EQ(g_statusLines.get(1), "STATIC CALIBRATION TEST");
    EXPECT_EQ(this->statusText(), "[ PROCESS RUNNING ]");
    EXPECT_TRUE(this->sent({WM_APP_STATUS_UPDATE, 0, 0}));

    // Setting the flag does nothing by itself; the page looks at it on its next tick, so the tick
    // must follow.
    g_cancelTests = true;
    this->tick();
    EXPECT_FALSE(this->timerRuns());
    EXPECT_EQ(this->statusText(), "[ SYSTEM IS IDLE ]");
    EXPECT_EQ(g_statusLines.get(25), "[OPERATION CANCELLED]");
    // The last two messages are checked in order: the lines are refreshed first, so that the
    // cancelled line is shown, and only then is the test reported finished.
    const auto all = this->messages();
    ASSERT_GE(all.size(), 2u);
    EXPECT_EQ(all[all.size() - 2], (Message{WM_APP_STATUS_UPDATE, 0, 0}));
    EXPECT_EQ(all.back(), (Message{WM_APP_TEST_FINISHED, 0, 0}));
    // One return to normal mode matches the one switch to test mode at the start, so the IMU is
    // not left in test mode after Cancel.
    EXPECT_EQ(this->station->normalModes.load(), 1);
    EXPECT_EQ(this->page.m_pageMode, 0);
    EXPECT_EQ(this->enabledButtons(), TestFixture::F::buttons());
}

TYPED_TEST(StationPageTest, AFailedSampleSkipsTheTick) {
    this->station->script({FailedRead()});
    this->open();
    this->click(TestFixture::F::staticId);
    this->tick();
    EXPECT_GE(this->station->reads.load(), 1);
    EXPECT_EQ(g_statusLines.get(1), "");
    // The only message is the one from the click. A tick without a sample writes no line and sends
    // no update, but the timer runs on and the next tick can try again.
    EXPECT_EQ(this->messages(), (std::vector<Message>{{WM_APP_STATUS_UPDATE, 0, 5}}));
    EXPECT_TRUE(this->timerRuns());
}

TYPED_TEST(StationPageTest, AWarmupAtZeroDegreesWarnsAndRunsOn) {
    // The click reads the first sample and keeps 0.00 as the initial temperature, which also
    // brings up the warning. The tick reads the second, so the current temperature becomes 25.00.
    this->station->script({GoodSample(0.0), GoodSample(25.0)});
    // Lower than both samples, so it would survive as the lowest value if the start did not reset
    // it. The 25 expected below also shows that the initial 0.0 does not count towards the lowest.
    g_warmupLowest = -50.0f;  // from an earlier display
    this->open();
    this->click(TestFixture::F::warmupId);
    const auto boxes = this->boxes();
    ASSERT_EQ(boxes.size(), 1u);
    EXPECT_EQ(boxes[0].text, "NO TEMPERATURE SENSOR DETECTED");
    EXPECT_EQ(boxes[0].caption, "WARNING");
    EXPECT_TRUE(this->timerRuns());
    EXPECT_EQ(this->station->testModes.load(), 1);
    EXPECT_EQ(this->messages().front(), (Message{WM_APP_STATUS_UPDATE, 0, 3}));
    this->tick();
    EXPECT_EQ(g_statusLines.get(3), "CURRENT IMU TEMPERATURE: 25.00 C");
    EXPECT_EQ(g_statusLines.get(4), "INITIAL IMU TEMPERATURE: 0.00 C");
    EXPECT_FLOAT_EQ(g_warmupLowest, 25.0f);  // started afresh
    EXPECT_EQ(this->messages().back(), (Message{WM_APP_STATUS_UPDATE, 0, 3}));

    g_cancelTests = true;
    this->tick();
    EXPECT_FALSE(this->timerRuns());
    EXPECT_EQ(g_statusLines.get(25), "[OPERATION CANCELLED]");
    EXPECT_EQ(this->messages().back(), (Message{WM_APP_TEST_FINISHED, 0, 0}));
    EXPECT_EQ(this->station->normalModes.load(), 1);
}

TYPED_TEST(StationPageTest, AWarmedSensorShowsNoBox) {
    // Any reading other than exactly 0 would do here; 24.0 is also what the page must keep as its
    // initial temperature.
    this->station->script({GoodSample(24.0)});
    this->open();
    this->click(TestFixture::F::warmupId);
    EXPECT_TRUE(this->boxes().empty());
    EXPECT_FLOAT_EQ(this->page.m_initialTemperature, 24.0f);
}

TYPED_TEST(StationPageTest, TheCalibrationCheckShowsItsLines) {
    this->open();
    this->click(TestFixture::F::checkId);
    EXPECT_EQ(g_statusLines.get(2), "[ CALIBRATION DATA TEST ]");
    EXPECT_EQ(g_statusLines.get(4), "Calibration Data Checksum = 90");
    // The check is over within the click: it sends one update, needs no tick and no Cancel, and
    // all buttons are on afterwards.
    EXPECT_EQ(this->messages(), (std::vector<Message>{{WM_APP_STATUS_UPDATE, 0, 6}}));
    EXPECT_EQ(this->enabledButtons(), TestFixture::F::buttons());
}

TYPED_TEST(StationPageTest, InertialResponseTellsWhichPageOpenedIt) {
    this->open();
    // Flipped after open(), which sets the flag too, so that only the click can put the right
    // value back.
    g_imuPageActive = 1 - TestFixture::F::imuPageActive;
    this->click(IDC_STATION_INERTIAL_RESPONSE);
    EXPECT_EQ(g_imuPageActive.load(), TestFixture::F::imuPageActive);
    this->closeTool(IDC_IR_DONE);
}

TYPED_TEST(StationPageTest, EachToolButtonRunsItsDialogModally) {
    this->station->joysticks = 1;
    this->open();
    for (const ToolDialog& tool : TestFixture::F::tools()) {
        SCOPED_TRACE(tool.button);
        this->click(tool.button);
        EXPECT_EQ(this->toolTemplate(), tool.dialog);
        // The dialog is modal, so it must be closed before the loop goes on to the next tool;
        // template 0 then confirms that none is open.
        this->closeTool(tool.close);
        EXPECT_EQ(this->toolTemplate(), 0) << "closed";
    }
}

TYPED_TEST(StationPageTest, TheProgressBarStepsAndStartsOverWhenFull) {
    // With every tick's sample failing, the test also shows that the bar moves whether or not a
    // sample came.
    this->station->script({FailedRead()});
    this->open();
    this->click(TestFixture::F::staticId);
    // The three calls are made in one go on the page's own thread, and each position is noted
    // directly after its call. From 80 a call adds 10, giving 90 and then 100; the next call finds
    // the bar full and puts it at 0.
    const auto positions = this->session.onUi([this] {
        auto& bar = this->page.progress(IDC_STATION_PROGRESS);
        bar.setPos(80);
        std::vector<int> seen;
        for (int i = 0; i < 3; ++i) {
            this->page.OnTimer(1);
            seen.push_back(bar.pos());
        }
        return seen;
    });
    EXPECT_EQ(positions, (std::vector<int>{90, 100, 0}));
}

// A class of its own lets these cases run for the tracker pages only, while the set-up and helpers
// are inherited.
template <class P>
class TrackerPageTest : public StationPageTest<P> {};
using Trackers = ::testing::Types<TAB_CORRIN, TAB_BRINDLE>;
TYPED_TEST_SUITE(TrackerPageTest, Trackers);

TYPED_TEST(TrackerPageTest, WithoutAJoystickJoystickFunctionalityStaysOff) {
    // Overrides the constructor's 1 and must come before open(), where the button's first state is
    // settled.
    this->station->joysticks = 0;
    this->open();
    EXPECT_FALSE(this->enabled(IDC_TRACKER_JOYSTICK));
    this->click(IDC_STATION_SELF_TESTS);
    // Ending the run turns the buttons back on, which is the moment the joystick button could come
    // on by mistake. The self-test button is checked as well, to show that the others did return.
    g_testRunEnded = true;
    this->tick();
    EXPECT_FALSE(this->enabled(IDC_TRACKER_JOYSTICK));
    EXPECT_TRUE(this->enabled(IDC_STATION_SELF_TESTS));
}

}  // namespace
