// The inertial response test's markers and the joystick's cross-hair as the live windows show
// them, read by the pixels of grabs on Qt's offscreen platform, over simulated stations on
// pseudo-terminals whose readings the test moves. Each picture hangs on the station's samples
// arriving within the dialog's ticks: a timing test.
#include <memory>
#include <optional>

#include "app/shared/AppGlobals.h"
#include "devlib/devcore/devcore.h"
#include "sim/stations/handheld.h"
#include "sim/stations/live_imu_words.h"
#include "stations/trackertests/DLG_InertialResponse.h"
#include "stations/trackertests/DLG_Joystick.h"
#include "tests/support/stationbench.h"
#include "tests/ui/qt/QtFixture.h"

namespace {

constexpr unsigned kSlowTiming = 2u << 16;
const QRgb kBlue = qRgb(0, 0, 175), kGrey = qRgb(150, 150, 150);

class TrackerDialogsLook : public QtFixture {
  protected:
    // Finds the bench's station and hands its devices to a dialog, as a connection does.
    TrackerTestDevices search(int stationType) {
        int portStatus[32] = {}, stationStatus[160] = {};
        // The slow timing's wider reply windows keep the search independent of the machine's load.
        EXPECT_EQ(devcoreOpen(-1, kSlowTiming, nullptr, portStatus, stationStatus), 1) << devcoreLastError();
        devcoreGetImuOps(imuOps);
        devcoreGetJoystickOps(joystickOps);
        imuOps.getHandles(imuHandles);
        joystickOps.getHandles(joystickHandles);
        g_connectionState = 2;
        TrackerTestDevices d;
        d.imuOps = &imuOps;
        d.imuHandles = imuHandles;
        d.joystickOps = &joystickOps;
        d.joystickHandles = joystickHandles;
        d.stationType = stationType;
        return d;
    }
    QImage grab(const ui::Window& w, const std::string& file) { return screenshot(w, file); }

    // Made in the test, after the fixture's own port folder, so the search sees its ports.
    std::optional<tbtest::StationBench> bench;
    ImuOps imuOps{};
    JoystickOps joystickOps{};
    DeviceHandle* imuHandles[8] = {};
    DeviceHandle* joystickHandles[8] = {};
};

// The marker's middle column for a row-0 word: the bar starts 60 + 305 x bar and is 30 wide.
int markerMiddle(uint16_t word) {
    return static_cast<int>(305 * ((word - 6000) / 70000.0) + 60) + 15;
}

TEST_F(TrackerDialogsLook, TheInertialMarkerFollowsTheMovingImu) {
    sim::ImuWords still = tbtest::StationBench::stillWords();
    still.sensors.fill(32000);
    auto words = std::make_shared<sim::LiveImuWords>(still);
    bench.emplace();
    sim::ImuScenario scenario = tbtest::StationBench::stillImu();
    scenario.live = words;
    bench->addImu(1, 55, tbtest::StationBench::imuImage(12, 1), scenario);
    g_imuPageActive = 1;
    DLG_InertialResponse dlg(search(55));
    const int row0 = 118;  // inside row 0's track (111-126) and marker (108-129)
    run([&] { dlg.doModal(); },
        [&] {
            ASSERT_TRUE(waitUntil([&] { return dlg.isCreated() && backend->widgetOf(dlg); }));
            const auto markerAt = [&](uint16_t word) {
                return waitUntil([&] {
                    return ui::onUi(
                        [&] { return std::abs(dlg.model().bar(0) - (word - 6000) / 70000.0f) < 1e-6f; });
                });
            };
            words->setSensor(0, 33000);
            ASSERT_TRUE(markerAt(33000));
            QImage shot = grab(dlg, "inertial_response_high.png");
            EXPECT_EQ(shot.pixel(markerMiddle(33000), row0), kBlue) << "the marker";
            EXPECT_EQ(shot.pixel(markerMiddle(13000), row0), kGrey) << "the track beside it";

            words->setSensor(0, 13000);
            ASSERT_TRUE(markerAt(13000));
            ASSERT_TRUE(waitUntil([&] {
                shot = grab(dlg, "inertial_response_low.png");
                return shot.pixel(markerMiddle(13000), row0) == kBlue;
            }));
            EXPECT_EQ(shot.pixel(markerMiddle(33000), row0), kGrey) << "no old marker stays behind";
            EXPECT_GT(colourCount(shot), 2u);
            ui::onUi([&] { dlg.OnDone(); });
        });
    bench.reset();
}

TEST_F(TrackerDialogsLook, TheJoysticksCrossHairFollowsTheStick) {
    auto inputs = std::make_shared<sim::HandheldInputs>();
    inputs->setJoystick(0, 200, 60);
    bench.emplace();
    bench->addImuDevice(1, sim::handheldImuDevice(0, 90, inputs), tbtest::StationBench::imuImage(12, 2));
    DLG_Joystick dlg(search(90));
    run([&] { dlg.doModal(); },
        [&] {
            ASSERT_TRUE(waitUntil([&] { return dlg.isCreated() && backend->widgetOf(dlg); }));
            const CrossHair at = CrossHairAt(200, 60);
            QImage shot;
            ASSERT_TRUE(waitUntil([&] {
                shot = grab(dlg, "joystick_crosshair.png");
                return shot.pixel(40, at.row) == kBlue && shot.pixel(at.column, 40) == kBlue;
            })) << "the horizontal bar's row and the vertical bar's column";
            EXPECT_NE(shot.pixel(40, at.row + 3), kBlue) << "two pixels thick";
            EXPECT_NE(shot.pixel(at.column + 3, 40), kBlue);

            inputs->setJoystick(0, 0, 255);
            const CrossHair corner = CrossHairAt(0, 255);
            ASSERT_TRUE(waitUntil([&] {
                shot = grab(dlg, "joystick_crosshair_corner.png");
                return shot.pixel(100, corner.row) == kBlue && shot.pixel(corner.column, 100) == kBlue;
            }));
            EXPECT_NE(shot.pixel(40, at.row), kBlue) << "the old bars are gone";
            EXPECT_NE(shot.pixel(at.column, 40), kBlue);
            ui::onUi([&] { dlg.endDialog(ui::IDOK); });
        });
    bench.reset();
}

}  // namespace
