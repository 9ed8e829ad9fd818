// The inertial response, joystick and microphone dialogs on Qt's offscreen platform over stand-in
// devices that answer every read 60 ms late, so each tick takes its whole period or more. The
// technician's DONE, Escape and a repaint go through Qt's own event queue and must come before
// the next tick but one; DONE ends the dialog with no tick after it and Escape starts it over.
#include <algorithm>

#include "res/ResourceIds.h"
#include "stations/selftest/TestThresholds.h"
#include "stations/trackertests/DLG_InertialResponse.h"
#include "stations/trackertests/DLG_Joystick.h"
#include "stations/trackertests/DLG_MIC_LIFE.h"
#include "tests/stations/trackertests/qt/ServingFixture.h"

namespace {

using namespace std::chrono_literals;
using namespace trkqt;
using trktest::fake;
using trktest::FakeStation;

TEST_F(SlowDevicesServing, InertialResponse) {
    SetDefaultTestThresholds();
    DLG_InertialResponse dlg(tables.devices(1, 0, 0, 0, 55));
    // Each tick starts the IMU once.
    runTicking(
        dlg, [] { return faked(&FakeStation::imuStarts); },
        [&](QWidget* top) {
            expectRepaintBetweenTicks(top);
            const auto anyTicked = [&] {
                for (int t : dlg.m_ticked)
                    if (t) return true;
                return false;
            };
            // Past the settling ticks, every axis below and above its limits until one is ticked.
            ASSERT_TRUE(waitUntil([&] { return ticks() >= 5; }));
            for (int i = 0; i < 10 && !ui::onUi(anyTicked); ++i) {
                for (uint16_t word : {31499, 32501}) {
                    {
                        std::lock_guard g(fake().lock);
                        fake().imuWords.fill(word);
                    }
                    const int from = ui::onUi(ticks);
                    ASSERT_TRUE(waitUntil([&] { return ticks() >= from + 2; }));
                }
            }
            ASSERT_TRUE(ui::onUi(anyTicked));
            {
                std::lock_guard g(fake().lock);
                fake().imuWords.fill(32000);
            }
            pressEscape(top, [&] { return !anyTicked(); });
            clickToEnd(dlg, IDC_IR_DONE);
        });
}

TEST_F(SlowDevicesServing, Joystick) {
    {
        std::lock_guard g(fake().lock);
        fake().joystickRecords = {trktest::joystickRecord(0x01, 100, 100)};
    }
    DLG_Joystick dlg(tables.devices(1, 1, 0));
    const int button1 = static_cast<int>(JoystickIndicator::Button1);
    runTicking(
        dlg, [] { return faked(&FakeStation::joystickStarts); },
        [&](QWidget* top) {
            expectRepaintBetweenTicks(top);
            ASSERT_TRUE(waitUntil([&] { return dlg.m_ticked[button1] == 1; }));
            {
                std::lock_guard g(fake().lock);
                fake().joystickRecords = {trktest::joystickRecord(0, 100, 100)};
            }
            pressEscape(top, [&] { return dlg.m_ticked[button1] == 0; });
            clickToEnd(dlg, IDC_JS_DONE);
        });
}

TEST_F(SlowDevicesServing, Microphones) {
    UrmInfo info{};
    info.microphone[0].present = info.microphone[1].present = 1;
    info.subUnit = 1;
    {
        std::lock_guard g(fake().lock);
        fake().urmInfo = {info};
    }
    DLG_MIC_LIFE dlg(tables.devices(0, 0, 1));
    {
        std::lock_guard g(fake().lock);
        fake().heard[0][1] = 1;  // a clap at the first microphone
    }
    // Each tick sets channel 0 of the URM once; two entries, each read 60 ms late.
    const auto rounds = [] {
        std::lock_guard g(fake().lock);
        return static_cast<int>(
            std::count(fake().channelsSet.begin(), fake().channelsSet.end(), std::pair(0, 0)));
    };
    runTicking(dlg, rounds, [&](QWidget* top) {
        expectRepaintBetweenTicks(top);
        ASSERT_TRUE(waitUntil([&] { return dlg.m_text[0] == "OK"; }));
        {
            std::lock_guard g(fake().lock);
            fake().heard[0][1] = 0;
        }
        pressEscape(top, [&] { return dlg.m_text[0] == "N/A"; });  // the restart shows N/A
        clickToEnd(dlg, IDC_MIC_DONE);
    });
}

}  // namespace
