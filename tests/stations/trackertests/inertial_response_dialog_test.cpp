// The inertial response test as a window: its ticks, its pass, its marker on the surface, the
// reset through Escape and the close box, and DONE.
#include <gtest/gtest.h>

#include <functional>

#include "res/ResourceIds.h"
#include "stations/selftest/StationAccess.h"
#include "stations/selftest/TestThresholds.h"
#include "stations/trackertests/DLG_InertialResponse.h"
#include "stations/trackertests/InertialResponsePaint.h"
#include "stations/trackertests/TestColors.h"
#include "tests/stations/trackertests/DialogFixture.h"

namespace trktest {
namespace {

// Counts the IMU configuration steps the dialog asks for.
struct CountingStation : StationAccess {
    // The dialog makes these calls on its own thread while the tests read the counts from theirs,
    // so the counters are atomic.
    std::atomic<int> testConfigs{0}, restores{0};
    std::vector<std::string> setImuTestConfig() override {
        ++testConfigs;
        return {};
    }
    void restoreImuConfig() override {
        ++restores;
        // Most tests leave the hook empty, and calling an empty std::function throws, hence the
        // check. The counter goes up first, so a hook already sees its own restore counted.
        if (duringRestore) duringRestore();
    }
    std::function<void()> duringRestore;
};

class InertialDialog : public DialogFixture<DLG_InertialResponse> {
  protected:
    // The station has to be bound before a test calls open, because opening the dialog already
    // asks for the IMU test configuration. State 2 stands for a connection here; the cases without
    // one use 4.
    InertialDialog() {
        SetDefaultTestThresholds();
        g_connectionState = 2;
        BindStation(station);
    }
    ~InertialDialog() override { BindStation(nullptr); }

    // All the words get the same value, so one call moves every axis at once. The fake's lock is
    // held because the dialog's thread reads these words too.
    void sample(uint16_t value) {
        std::lock_guard g(fake().lock);
        fake().imuWords.fill(value);
    }
    // Past the settling ticks, then every axis below and above its limits.
    void swing(uint16_t low, uint16_t high) {
        // 32000 lies on neither side of the limits, so these four ticks only use up the model's
        // settling. Without them the single low and high samples below would be swallowed and
        // nothing would tick.
        sample(32000);
        tick(4);
        sample(low);
        tick();
        sample(high);
        tick();
    }
    // Relies on the nine pass boxes having consecutive control ids from IDC_IR_PASS_FIRST on; each
    // ticked box adds 1.
    int ticked() {
        int n = 0;
        for (int k = 0; k < 9; ++k) n += checked(IDC_IR_PASS_FIRST + k);
        return n;
    }

    std::shared_ptr<CountingStation> station = std::make_shared<CountingStation>();
};

TEST_F(InertialDialog, ATrackerPagePassesOnSixAxesInGreen) {
    open(tables.devices(1, 0, 0, 0, 55));
    EXPECT_EQ(station->testConfigs, 1);
    EXPECT_EQ(text(IDC_IR_STATUS), "[ INITIALIZING TESTS ]");
    EXPECT_EQ(g_testStatus, -99);
    // A tracker page leaves the magnetometer untested, so its label is greyed and axes 6 to 8 stay
    // unticked below even though their words cross the limits as well.
    EXPECT_FALSE(session->onUi([&] { return dlg->control(IDC_IR_X_MAG_LABEL).isEnabled(); }));
    // One step outside each of type 55's exclusive limits, 31500 and 32500: the smallest swing
    // that still ticks an axis.
    swing(31499, 32501);
    for (int k = 0; k < 6; ++k) EXPECT_TRUE(checked(IDC_IR_PASS_FIRST + k)) << "axis " << k;
    for (int k = 6; k < 9; ++k) EXPECT_FALSE(checked(IDC_IR_PASS_FIRST + k)) << "axis " << k;
    EXPECT_EQ(text(IDC_IR_STATUS), "[TESTS PASSED]");
    EXPECT_EQ(g_testStatus, 1);
    EXPECT_EQ(textColor(IDC_IR_STATUS), kTestPassColor);
}

// Each case opens a fresh dialog for one device type, page and connection state. The expected
// ticks and the pass are kept apart because the same swing can tick nine axes or six and pass in
// both: type 55 on the IMU page needs nine, type 20 only six.
TEST_F(InertialDialog, PassingNeedsTheLimitsOfTheStationsGroup) {
    struct Case {
        const char* what;
        int type;
        int imuPage;
        bool connected;
        uint16_t low, high;
        int ticks;
        bool passes;
    } cases[] = {
        {"the IMU page tests the magnetometer too", 55, 1, true, 31499, 32501, 9, true},
        {"the limits are exclusive", 55, 1, true, 31500, 32500, 0, false},
        {"types 70-99 count 32001 as high", 70, 0, true, 31499, 32001, 6, true},
        {"types 20-21 on the IMU page pass without magnetometer limits", 20, 1, true, 31499, 32501, 6, true},
        {"a type outside the groups has no limits", 30, 0, true, 0, 65535, 0, false},
        {"without a connection nothing ticks", 55, 0, false, 0, 65535, 0, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        g_imuPageActive = c.imuPage;
        g_connectionState = c.connected ? 2 : 4;
        g_testStatus = 0;
        open(tables.devices(1, 0, 0, 0, c.type));
        swing(c.low, c.high);
        EXPECT_EQ(ticked(), c.ticks);
        // Compares two truth values, so a pass shown where none is due fails just as a missing one
        // does.
        EXPECT_EQ(text(IDC_IR_STATUS) == "[TESTS PASSED]", c.passes);
        // Both must be gone before the next case opens its own. The session is ended first, as it
        // is what runs the dialog.
        session.reset();
        dlg.reset();
    }
}

TEST_F(InertialDialog, TheMarkerStandsAtTheReadingOnTheWindowsSurface) {
    open(tables.devices(1, 0, 0));
    sample(41000);
    tick();
    // This gives 0.5, for which the marker runs from 212 to 242, so the pixel looked at is x 227
    // in the middle of row 0.
    const float bar = (41000 - 6000) / 70000.0f;
    const MarkerSpan x = InertialMarkerSpan(bar);
    const int middle = (inertialRow(0).top + inertialRow(0).bottom) / 2;
    const ui::Color marker =
        session->onUi([&] { return dlg->surface().pixel((x.left + x.right) / 2, middle); });
    EXPECT_EQ(marker, ui::rgb(0, 0, 175));
    // The bar falls to 0.2 and the marker moves some 90 pixels to the left, well clear of x 227.
    // That pixel keeps the marker's blue only if the old marker was not wiped.
    sample(20000);
    tick();
    const ui::Color old = session->onUi([&] { return dlg->surface().pixel((x.left + x.right) / 2, middle); });
    EXPECT_NE(old, ui::rgb(0, 0, 175)) << "no marker of the earlier reading stays behind";
}

TEST_F(InertialDialog, EscapeAndTheCloseBoxResetTheChecksAndKeepItOpen) {
    open(tables.devices(1, 0, 0));
    // Both ways run in the same open dialog, so the second swing also shows that six axes can tick
    // again after the first reset.
    for (bool escape : {true, false}) {
        swing(31499, 32501);
        ASSERT_EQ(ticked(), 6);
        escape ? robot().pressEscape(*dlg) : robot().closeBox(*dlg);
        EXPECT_EQ(ticked(), 0) << (escape ? "Escape" : "close box");
        EXPECT_FALSE(session->finished());
    }
    EXPECT_EQ(g_testStatus, 1) << "the reset keeps the status";
}

TEST_F(InertialDialog, DoneRestoresTheImuAndLeavesTheTestsCancelled) {
    open(tables.devices(1, 0, 0));
    swing(31499, 32501);
    robot().click(*dlg, IDC_IR_DONE);
    ASSERT_TRUE(ended());
    EXPECT_EQ(station->restores, 1);
    EXPECT_TRUE(g_cancelTests);
    EXPECT_EQ(g_testStatus, 0);
    // The window has ended by now, so the member is read directly instead of through onUi.
    EXPECT_EQ(dlg->m_statusText, "[ CLOSING TOOL ]");
}

TEST_F(InertialDialog, DoneShowsThatTheToolIsClosingWhileTheImuIsPutBack) {
    open(tables.devices(1, 0, 0));
    // Written on the window's thread and read here only after ended() has returned, so the two
    // accesses do not overlap.
    std::string shownDuringRestore;
    // The restore runs on the window's own thread, so the control is read directly there.
    station->duringRestore = [&] { shownDuringRestore = dlg->control(IDC_IR_STATUS).text(); };
    robot().click(*dlg, IDC_IR_DONE);
    ASSERT_TRUE(ended());
    EXPECT_EQ(shownDuringRestore, "[ CLOSING TOOL ]");
}

TEST_F(InertialDialog, TheCameraPagesStationIndexReadsNoImu) {
    open(tables.devices(1, 0, 0, 3));
    // The same swing ticks six axes in the tests above. With 3 as the station index it must tick
    // none, and the IMU must not even be started.
    swing(31499, 32501);
    EXPECT_EQ(ticked(), 0);
    std::lock_guard g(fake().lock);
    EXPECT_EQ(fake().imuStarts, 0);
}

}  // namespace
}  // namespace trktest
