// The colours of the tracker dialogs' labels as the live windows show them, read from the pixels
// the screen holds on Qt's offscreen platform, over stand-in tables: the joystick's labels green
// while their conditions hold and black once released; the inertial response test's disabled
// magnetometer labels in the platform's disabled colour.
#include "app/shared/AppGlobals.h"
#include "devlib/timeutil.h"
#include "res/ResourceIds.h"
#include "stations/trackertests/DLG_InertialResponse.h"
#include "stations/trackertests/DLG_Joystick.h"
#include "tests/stations/trackertests/FakeTables.h"
#include "tests/ui/qt/QtFixture.h"
#include "tests/ui/qt/ScreenPixels.h"

namespace {

using trktest::fake;

using namespace qtpixels;

class TrackerDialogsColours : public QtFixture {
  protected:
    void SetUp() override {
        QtFixture::SetUp();
        ResetAppGlobalsForTests();
        timeutilResetForTests();
        timeutilSelectBase(1);
        fake().reset();
        g_connectionState = 2;
    }
    void TearDown() override {
        QtFixture::TearDown();
        ResetAppGlobalsForTests();
        timeutilResetForTests();
    }
    // The screen shows cond within a bound (a paint follows the dialog's request a moment later).
    bool shows(const ui::Window& w, const std::string& file, const std::function<bool(const QImage&)>& cond) {
        return waitUntil(
            [&] {
                const QImage shot = onScreen(w, file);
                return !shot.isNull() && cond(shot);
            },
            std::chrono::seconds(5));
    }
    ui::Rect rectOf(ui::Window& w, int id) {
        return ui::onUi([&] { return w.control(id).rect(); });
    }
    trktest::FakeTables tables;
};

TEST_F(TrackerDialogsColours, TheJoysticksLabelsAreGreenWhileHeldAndBlackAfterRelease) {
    using J = JoystickIndicator;
    const auto label = [](J i) { return kJoystickIndicatorControls[static_cast<int>(i)].label; };
    const J held[] = {J::RightMax, J::Button1, J::Trigger};
    const J others[] = {J::LeftMax, J::UpMax, J::DownMax, J::CenterAll, J::Button2, J::JoystickButton};
    DLG_Joystick dlg(tables.devices(1, 1, 0));
    // One sample at a time, each read by one tick of the dialog.
    const auto sample = [&](uint16_t buttons, uint16_t x, uint16_t y) {
        {
            std::lock_guard g(fake().lock);
            fake().joystickRecords = {trktest::joystickRecord(buttons, x, y)};
        }
        ui::onUi([&] { dlg.OnTimer(1); });
    };
    const auto greenLabel = [&](const QImage& shot, J i) {
        return countIn(shot, rectOf(dlg, label(i)), greenish) >= 10;
    };
    const auto blackLabel = [&](const QImage& shot, J i) {
        const ui::Rect r = rectOf(dlg, label(i));
        return countIn(shot, r, greenish) == 0 && countIn(shot, r, dark) >= 10;
    };
    run([&] { dlg.doModal(); },
        [&] {
            ASSERT_TRUE(waitUntil([&] { return dlg.isCreated() && backend->widgetOf(dlg); }));
            ui::onUi([&] { dlg.killTimer(1); });

            // Pushed fully right with button 1 and the trigger held.
            sample(0x01 | 0x20, 255, 100);
            const auto whileHeld = [&](const QImage& shot) {
                for (J i : held)
                    if (!greenLabel(shot, i)) return false;
                for (J i : others)
                    if (!blackLabel(shot, i)) return false;
                return true;
            };
            EXPECT_TRUE(shows(dlg, "joystick_labels_held.png", whileHeld));
            ui::onUi([&] {
                backend->widgetOf(dlg)->showMinimized();
                backend->widgetOf(dlg)->showNormal();
            });
            EXPECT_TRUE(shows(dlg, "joystick_labels_restored.png", whileHeld))
                << "after minimise and restore";

            // Released: the boxes stay ticked, the labels turn black.
            sample(0, 200, 100);
            EXPECT_TRUE(shows(dlg, "joystick_labels_released.png", [&](const QImage& shot) {
                for (J i : held)
                    if (!blackLabel(shot, i)) return false;
                return true;
            }));
            EXPECT_TRUE(
                ui::onUi([&] { return dlg.control(kJoystickIndicatorControls[1].box).check() == 1; }));

            clickButton(dlg, IDC_JS_DONE);
            EXPECT_TRUE(waitUntil([&] { return !dlg.isCreated(); }));
        });
}

TEST_F(TrackerDialogsColours, TheInertialResponsesDisabledMagnetometerLabelsAreGrey) {
    g_imuPageActive = 0;
    DLG_InertialResponse dlg(tables.devices(1, 0, 0));
    run([&] { dlg.doModal(); },
        [&] {
            ASSERT_TRUE(waitUntil([&] { return dlg.isCreated() && backend->widgetOf(dlg); }));
            ui::onUi([&] { dlg.killTimer(1); });
            const QRgb disabled = ui::onUi([&] {
                return QApplication::palette().color(QPalette::Disabled, QPalette::WindowText).rgb();
            });
            ASSERT_FALSE(dark(disabled));
            EXPECT_TRUE(shows(dlg, "inertial_magnetometer_labels.png", [&](const QImage& shot) {
                for (int id : {IDC_IR_X_MAG_LABEL, IDC_IR_Y_MAG_LABEL, IDC_IR_Z_MAG_LABEL}) {
                    if (!near(darkest(shot, rectOf(dlg, id)), disabled)) return false;
                }
                return true;
            }));
            clickButton(dlg, IDC_IR_DONE);
            EXPECT_TRUE(waitUntil([&] { return !dlg.isCreated(); }));
        });
}

}  // namespace
