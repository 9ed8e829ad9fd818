// The inertial response test run from the IMU page over a simulated IMU station whose words the
// test moves while it runs, as a technician moves the tracker: each axis ticks once past both of
// its limits, then "[TESTS PASSED]"; DONE puts the IMU back in the polled mode. Each tick hangs
// on the station's pushed samples arriving in time, hence the timing label.
#include <memory>

#include "res/ResourceIds.h"
#include "sim/stations/live_imu_words.h"
#include "stations/trackertests/DLG_InertialResponse.h"
#include "stations/trackertests/TestColors.h"
#include "tests/stations/trackertests/StationPageFixture.h"

namespace {

constexpr uint16_t kBetween = 32000, kLow = 31000, kHigh = 33000;  // type 55: 31500 and 32500
constexpr int kGyroY = 4;

sim::ImuWords wordsAt(uint16_t value) {
    sim::ImuWords w = tbtest::StationBench::stillWords();
    w.sensors.fill(value);
    return w;
}

class InertialResponseFromThePage : public StationPageFixture {
  protected:
    void openTest() {
        sim::ImuScenario scenario = tbtest::StationBench::stillImu();
        scenario.live = words;
        bench.addImu(1, 55, tbtest::StationBench::imuImage(12, 4242), scenario);
        connectToStation();
        ASSERT_EQ(activePage(), &dlg->m_imuPage);
        clickOnPage(IDC_STATION_INERTIAL_RESPONSE);
        ASSERT_NE(tool<DLG_InertialResponse>(), nullptr);
    }
    float bar(int row) {
        return onUi([&] { return tool<DLG_InertialResponse>()->model().bar(row); });
    }
    // The bar of the row shows the word: the dialog has read a sample holding it.
    bool showing(int row, uint16_t word) {
        const float expected = row < 6 ? (word - 6000) / 70000.0f : word / 70000.0f;
        return std::abs(bar(row) - expected) < 1e-6f;
    }
    void moveTo(int row, uint16_t word) {
        words->setSensor(row, word);
        ASSERT_TRUE(waitFor([&] { return showing(row, word); })) << "row " << row;
    }
    void moveAllTo(uint16_t word) {
        words->set(wordsAt(word));
        ASSERT_TRUE(waitFor([&] {
            for (int row = 0; row < 9; ++row)
                if (!showing(row, word)) return false;
            return true;
        }));
    }
    std::vector<int> tickedBoxes() {
        std::vector<int> boxes;
        for (int k = 0; k < 9; ++k)
            if (checked(IDC_IR_PASS_FIRST + k)) boxes.push_back(IDC_IR_PASS_FIRST + k);
        return boxes;
    }

    std::shared_ptr<sim::LiveImuWords> words = std::make_shared<sim::LiveImuWords>(wordsAt(kBetween));
};

TEST_F(InertialResponseFromThePage, EachAxisTicksPastBothLimitsThenTheTestPasses) {
    openTest();
    EXPECT_TRUE(waitFor([&] { return bench.imuPushing(1); })) << "the tests' output mode";
    ASSERT_TRUE(waitFor([&] { return toolText(IDC_IR_STATUS) == "[ PROCESS RUNNING ]"; }));
    // The first four ticks never count.
    ASSERT_TRUE(
        waitFor([&] { return onUi([&] { return tool<DLG_InertialResponse>()->model().tickCount(); }) > 4; }));

    // One axis moved: only its box ticks.
    moveTo(kGyroY, kLow);
    moveTo(kGyroY, kHigh);
    moveTo(kGyroY, kBetween);
    session.robot().settle();
    EXPECT_EQ(tickedBoxes(), (std::vector<int>{IDC_IR_PASS_FIRST + kGyroY}));
    EXPECT_EQ(toolText(IDC_IR_STATUS), "[ PROCESS RUNNING ]");

    // Every axis, the magnetometer's too on the IMU page.
    moveAllTo(kLow);
    moveAllTo(kHigh);
    ASSERT_TRUE(waitFor([&] { return toolText(IDC_IR_STATUS) == "[TESTS PASSED]"; }));
    EXPECT_EQ(tickedBoxes().size(), 9u);
    EXPECT_EQ(textColor(IDC_IR_STATUS), kTestPassColor);
    EXPECT_EQ(g_testStatus.load(), 1);

    // Escape and the close box start the checking over; the test stays open.
    session.robot().pressEscape(*tool());
    EXPECT_TRUE(tickedBoxes().empty());
    moveAllTo(kLow);
    moveAllTo(kHigh);
    ASSERT_TRUE(waitFor([&] { return tickedBoxes().size() == 9u; }));
    session.robot().closeBox(*tool());
    EXPECT_TRUE(tickedBoxes().empty());
    ASSERT_NE(tool<DLG_InertialResponse>(), nullptr);

    g_cancelTests = false;
    session.robot().click(*tool(), IDC_IR_DONE);
    ASSERT_TRUE(waitFor([&] { return tool() == nullptr; }));
    EXPECT_TRUE(g_cancelTests.load());
    EXPECT_EQ(g_testStatus.load(), 0);
    EXPECT_FALSE(bench.imuPushing(1)) << "back in the polled mode";
    EXPECT_EQ(bench.imuReadPeriod(1), 0);
}

}  // namespace
