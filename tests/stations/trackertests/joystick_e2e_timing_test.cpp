// The joystick display run from a tracker page over a simulated station whose IMU reports the
// joystick among its reply items, and over a station whose button is the line's CTS. What it
// shows hangs on the station answering each 20 ms tick in time, hence the timing label.
#include <sys/ioctl.h>

#include <memory>
#include <set>
#include <thread>

#include "res/ResourceIds.h"
#include "sim/stations/handheld.h"
#include "stations/trackertests/ConnectionDevices.h"
#include "stations/trackertests/DLG_Joystick.h"
#include "stations/trackertests/TestColors.h"
#include "tests/stations/trackertests/StationPageFixture.h"

namespace {

using I = JoystickIndicator;

struct Case {
    const char* what;
    uint8_t buttons, x, y;
    std::set<I> ticks;
};

const Case kCases[] = {
    {"centre", 0, 127, 127, {I::CenterAll}},
    {"fully right", 0, 255, 60, {I::RightMax}},
    {"one short of right", 0, 254, 60, {}},
    {"fully left", 0, 0, 60, {I::LeftMax}},
    {"fully up", 0, 60, 255, {I::UpMax}},
    {"fully down", 0, 60, 0, {I::DownMax}},
    {"button 1", 0x01, 60, 60, {I::Button1}},
    {"button 2", 0x02, 60, 60, {I::Button2}},
    {"button 3", 0x04, 60, 60, {I::Button3}},
    {"button 4", 0x08, 60, 60, {I::Button4}},
    {"joystick button", 0x10, 60, 60, {I::JoystickButton}},
    {"trigger", 0x20, 60, 60, {I::Trigger}},
    {"trigger in the right top corner", 0x20, 255, 255, {I::Trigger, I::RightMax, I::UpMax}},
};

class JoystickFromThePage : public StationPageFixture {
  protected:
    JoystickPosition position() {
        return onUi([&] { return tool<DLG_Joystick>()->position(); });
    }
    bool shows(uint8_t buttons, uint8_t x, uint8_t y) {
        const JoystickPosition p = position();
        return p.buttons == buttons && p.x == x && p.y == y;
    }
    // Resets the display and waits for a read of the inputs set before.
    void resetAndRead(const Case& c) {
        session.robot().click(*tool(), IDC_JS_RESET);
        ASSERT_TRUE(waitFor([&] { return shows(c.buttons, c.x, c.y); }));
        session.robot().settle();
    }

    std::shared_ptr<sim::HandheldInputs> inputs = std::make_shared<sim::HandheldInputs>();
};

TEST_F(JoystickFromThePage, EachEndOfTravelAndEachButtonTicksItsOwnIndicator) {
    bench.addImuDevice(1, sim::handheldImuDevice(0, 90, inputs), tbtest::StationBench::imuImage(12, 77));
    connectToStation();
    ASSERT_EQ(activePage(), &dlg->m_corrinPage);
    ASSERT_TRUE(onUi([&] { return dlg->m_corrinPage.control(IDC_TRACKER_JOYSTICK).isEnabled(); }))
        << "the station has a joystick";
    clickOnPage(IDC_TRACKER_JOYSTICK);
    ASSERT_NE(tool<DLG_Joystick>(), nullptr);

    for (const Case& c : kCases) {
        SCOPED_TRACE(c.what);
        inputs->setJoystick(c.buttons, c.x, c.y);
        resetAndRead(c);
        for (int i = 0; i < kJoystickIndicators; ++i) {
            const bool expected = c.ticks.count(static_cast<I>(i)) > 0;
            EXPECT_EQ(checked(kJoystickIndicatorControls[i].box), expected) << "indicator " << i;
            EXPECT_EQ(textColor(kJoystickIndicatorControls[i].label), expected ? kTestPassColor : ui::kBlack)
                << "label " << i;
        }
    }

    // A tick stays until RESET, after the stick has moved on; RESET puts the stick at 126 until
    // the next read, so the centre is not ticked before the device reports it again.
    inputs->setJoystick(0, 127, 127);
    ASSERT_TRUE(waitFor([&] { return shows(0, 127, 127); }));
    inputs->setJoystick(0, 200, 127);
    ASSERT_TRUE(waitFor([&] { return shows(0, 200, 127); }));
    EXPECT_TRUE(checked(IDC_JS_CENTER_ALL));
    session.robot().pressEscape(*tool());
    EXPECT_FALSE(checked(IDC_JS_CENTER_ALL)) << "Escape resets";
    EXPECT_NE(tool<DLG_Joystick>(), nullptr) << "and does not close";

    // With the ticks fed one by one: after RESET the stick stands at 126 until the next read.
    inputs->setJoystick(0, 127, 127);
    ASSERT_TRUE(waitFor([&] { return shows(0, 127, 127); }));
    onUi([&] { tool()->killTimer(1); });
    session.robot().click(*tool(), IDC_JS_RESET);
    EXPECT_EQ(position().x, DLG_Joystick::kResetPosition);
    EXPECT_EQ(position().y, DLG_Joystick::kResetPosition);
    EXPECT_FALSE(checked(IDC_JS_CENTER_ALL));
    onUi([&] { tool<DLG_Joystick>()->OnTimer(1); });
    EXPECT_TRUE(checked(IDC_JS_CENTER_ALL)) << "the next read";

    session.robot().click(*tool(), IDC_JS_DONE);
    EXPECT_TRUE(waitFor([&] { return tool() == nullptr; }));
}

TEST_F(JoystickFromThePage, WithoutAConnectionNothingIsRead) {
    bench.addImuDevice(1, sim::handheldImuDevice(0, 90, inputs), tbtest::StationBench::imuImage(12, 77));
    connectToStation();
    clickOnPage(IDC_TRACKER_JOYSTICK);
    ASSERT_NE(tool<DLG_Joystick>(), nullptr);
    g_connectionState = 4;  // what Disconnect leaves
    inputs->setJoystick(0x01, 127, 127);
    const uint64_t before = inputs->samples();
    session.robot().click(*tool(), IDC_JS_RESET);
    std::this_thread::sleep_for(std::chrono::milliseconds(200));
    session.robot().settle();
    EXPECT_EQ(inputs->samples(), before) << "the station was not asked";
    EXPECT_FALSE(checked(IDC_JS_CENTER_ALL));
    EXPECT_FALSE(checked(IDC_JS_BUTTON1));
    EXPECT_EQ(position().x, DLG_Joystick::kResetPosition);
    g_connectionState = 2;
    session.robot().click(*tool(), IDC_JS_DONE);
}

// Stations of types 60 and 61 have their button on the line's CTS; their page (the IMU page) has
// no joystick button, so the display runs over the connection's devices directly.
class JoystickOnCts : public JoystickFromThePage, public ::testing::WithParamInterface<int> {};

TEST_P(JoystickOnCts, TheButtonIsPressedWhileCtsIsClear) {
    sim::PtyStation& station = bench.addImuDevice(1, sim::handheldImuDevice(0, GetParam(), inputs),
                                                  tbtest::StationBench::imuImage(12, 77));
    connectToStation();
    ASSERT_EQ(activePage(), &dlg->m_imuPage);
    auto joystick = std::make_unique<DLG_Joystick>(ConnectionTrackerDevices(), dlg.get());
    session.context().post([&] { joystick->doModal(); });
    ASSERT_TRUE(waitFor([&] { return tool<DLG_Joystick>() == joystick.get(); }));
    inputs->setJoystick(0x3F, 255, 255);  // the reply items do not count on these types
    ASSERT_TRUE(waitFor([&] { return position().x == 0; })) << "the other bytes are 0";
    session.robot().settle();
    EXPECT_FALSE(checked(IDC_JS_BUTTON1)) << "CTS set";
    EXPECT_EQ(position().buttons, 0);

    station.bus().setDeviceLines(TIOCM_DSR | TIOCM_CD);
    ASSERT_TRUE(waitFor([&] { return position().buttons == 1; }));
    session.robot().settle();
    EXPECT_TRUE(checked(IDC_JS_BUTTON1));
    for (int box : {IDC_JS_BUTTON1 + 1, IDC_JS_TRIGGER, IDC_JS_RIGHT_MAX, IDC_JS_UP_MAX})
        EXPECT_FALSE(checked(box));
    session.robot().click(*joystick, IDC_JS_DONE);
    EXPECT_TRUE(waitFor([&] { return tool() == nullptr; }));
    session.robot().settle();  // the posted run has returned before the dialog goes
}

INSTANTIATE_TEST_SUITE_P(Types, JoystickOnCts, ::testing::Values(60, 61));

}  // namespace
