// The image viewer over a stand-in camera on the headless backend: its settings, the single
// grab and its files, the quality check, failures that keep the picture, frames larger than
// asked for, and continuous mode with its worker: stopping, a click while stopping, closing in
// the middle of a fetch.
//
// The viewer's own 1000 ms timer runs as it does for a technician: a test stops continuous mode
// and waits for that timer, since a timer fired by the test could find it already gone.
#include <gtest/gtest.h>

#include <chrono>
#include <cmath>
#include <memory>
#include <thread>
#include <utility>

#include "app/shared/AppMessages.h"
#include "cameratools/viewer/DLG_ImageViewer.h"
#include "cameratools/viewer/ImageConversion.h"
#include "res/ResourceIds.h"
#include "tests/cameratools/CraftedJpeg.h"
#include "tests/cameratools/StandInCamera.h"
#include "tests/support/bitmapfiles.h"
#include "ui/UserInput.h"

namespace {

using camtest::Fetch;
using camtest::ImageRequest;

class ImageViewer : public camtest::CameraFixture {
  protected:
    ImageViewer() {
        camera.config.shutterMode = 2;
        camera.config.exposure = 0.005;
        camera.config.reg121 = 7000;
    }
    ~ImageViewer() override {
        camera.holdFetches = false;
        camera.silent = false;
        if (dlg && !session.finished()) {
            session.onUi([this] { dlg->OnCloseButton(); });
            session.robot().waitUntil([this] { return session.finished(); });
        }
    }
    void open() {
        dlg = std::make_unique<DLG_ImageViewer>();
        robot().setAutoAnswer(ui::IDOK);
        session.start([this] { dlg->doModal(); });
        ASSERT_TRUE(robot().waitUntil([this] { return dlg->isCreated(); }));
        robot().settle();
    }
    ui::headless::Robot& robot() { return session.robot(); }
    std::string text(int id) {
        return session.onUi([&] { return dlg->control(id).text(); });
    }
    bool enabled(int id) {
        return session.onUi([&] { return dlg->control(id).isEnabled(); });
    }
    int pictures() {
        return session.onUi([&] { return dlg->control(IDC_IV_PICTURE).bitmapCount(); });
    }
    ui::Bitmap picture() {
        return session.onUi([&] { return dlg->control(IDC_IV_PICTURE).bitmap(); });
    }
    void typeSettings(const std::string& gain, const std::string& shutter, const std::string& mode) {
        robot().type(*dlg, IDC_IV_GAIN, gain);
        robot().type(*dlg, IDC_IV_SHUTTER, shutter);
        robot().type(*dlg, IDC_IV_MODE, mode);
    }
    Fetch jpeg(int delayMs = 0) { return {DEV_OK, camtest::Fixture("halves_grey.jpg"), delayMs}; }
    // A few hundred bytes whose header declares a picture of 65500 x 65500 pixels.
    Fetch huge() {
        return {DEV_OK, camtest::DeclaringSize(camtest::Fixture("halves_grey.jpg"), 65500, 65500, true), 0};
    }
    // Stops continuous mode: the click itself changes nothing visible (read in the same round of
    // the UI thread, before the timer can have run), and within a second the timer restores the
    // button.
    void stopContinuous() {
        const auto [error, caption] = session.onUi([&] {
            std::string e = ui::input::click(*dlg, IDC_IV_CONTINUOUS);
            return std::make_pair(e, dlg->control(IDC_IV_CONTINUOUS).text());
        });
        EXPECT_EQ(error, "");
        EXPECT_EQ(caption, "Turn Off Continuous Mode");
        EXPECT_TRUE(robot().waitUntil([&] { return text(IDC_IV_CONTINUOUS) == "Turn On Continuous Mode"; }));
    }

    std::unique_ptr<DLG_ImageViewer> dlg;
    ui::headless::Session session;
};

TEST_F(ImageViewer, OpensWithTheCamerasSettingsAndQuality75) {
    open();
    EXPECT_EQ(text(IDC_IV_STATUS), ":: SYSTEM IS IDLE ::");
    EXPECT_EQ(text(IDC_IV_QUALITY), "75");
    EXPECT_EQ(std::stod(text(IDC_IV_GAIN)), 7.0);
    EXPECT_EQ(std::stod(text(IDC_IV_SHUTTER)), 5.0);
    EXPECT_EQ(text(IDC_IV_MODE), "2");
}

TEST_F(ImageViewer, SaysWhenTheSettingsCannotBeRead) {
    camera.getConfigResult = 0;
    open();
    EXPECT_EQ(text(IDC_IV_STATUS), ":: ERROR - getConfig Failed ::");
}

TEST_F(ImageViewer, SaveSettingsSendsOnlySettingsInRangeWithTheSaveFlag) {
    struct Case {
        const char *gain, *shutter, *mode;
        const char* box;  // nothing: sent
    };
    const Case cases[] = {
        {"15", "0.1", "1", nullptr},
        {"0", "99.9", "2", nullptr},
        {"7", "50", "10", nullptr},
        {"15.5", "5", "2", "Gain must be within 0-15"},
        {"-0.1", "5", "2", "Gain must be within 0-15"},
        {"7", "0", "2", "Shutter Speed Out Of Range"},
        {"7", "100", "2", "Shutter Speed Out Of Range"},
        {"7", "5", "0", "Invalid Camera Mode (Please Choose 1,2, or 10."},
        {"7", "5", "3", "Invalid Camera Mode (Please Choose 1,2, or 10."},
        {"7", "5", "9", "Invalid Camera Mode (Please Choose 1,2, or 10."},
    };
    open();
    for (const Case& c : cases) {
        const std::size_t boxes = session.record().messageBoxes.size();
        const std::size_t sent = camera.configsSent().size();
        typeSettings(c.gain, c.shutter, c.mode);
        robot().click(*dlg, IDC_IV_SAVE_SETTINGS);
        const auto record = session.record().messageBoxes;
        const auto configs = camera.configsSent();
        if (!c.box) {
            ASSERT_EQ(configs.size(), sent + 1) << c.gain << " " << c.shutter << " " << c.mode;
            EXPECT_EQ(configs.back().save, 1);
            EXPECT_EQ(configs.back().reg121, std::lround(std::stod(c.gain) * 1000));
            EXPECT_NEAR(configs.back().exposure * 1000, std::stod(c.shutter), 1e-9);
            EXPECT_EQ(configs.back().shutterMode, std::stoi(c.mode));
            EXPECT_EQ(record.size(), boxes);
        } else {
            EXPECT_EQ(configs.size(), sent) << c.gain << " " << c.shutter << " " << c.mode;
            ASSERT_EQ(record.size(), boxes + 1);
            EXPECT_EQ(record.back().text, c.box);
            EXPECT_EQ(record.back().caption, "Invalid Setting Entered");
        }
    }
}

TEST_F(ImageViewer, ASingleGrabStoresShowsAndAsksForTheWholeArea) {
    camera.queueFetch(jpeg());
    open();
    typeSettings("20", "0", "3");  // sent unchecked, not saved in the camera
    robot().click(*dlg, IDC_IV_SINGLE);
    EXPECT_EQ(text(IDC_IV_STATUS), ":: IMAGE LOADED ::");
    EXPECT_EQ(camera.imageRequests(), (std::vector<ImageRequest>{{0, 0, 1280, 1024, 75, 4, 2, 3000000}}));
    const auto configs = camera.configsSent();
    ASSERT_EQ(configs.size(), 1u);
    EXPECT_EQ(configs[0].save, 0);
    EXPECT_EQ(configs[0].reg121, 20000);
    EXPECT_EQ(configs[0].shutterMode, 3);
    EXPECT_EQ(file(kFromCameraFile), camtest::Fixture("halves_grey.jpg"));
    const auto shown = tbtest::LoadBmp(dir.file(kToDisplayFile));
    ASSERT_TRUE(shown);
    EXPECT_EQ(shown->width(), 326);
    EXPECT_EQ(shown->height(), 256);
    const ui::Bitmap p = picture();
    ASSERT_TRUE(p.valid());
    EXPECT_EQ(p.width(), 326);
    EXPECT_NEAR(p.pixel(60, 128).g, 40, 8);
    EXPECT_NEAR(p.pixel(260, 128).g, 200, 8);
}

TEST_F(ImageViewer, QualitiesOutside1To100AreRefusedBeforeAnyFetch) {
    camera.lastFetch = jpeg();
    open();
    for (const char* q : {"0", "101", "-1"}) {
        robot().type(*dlg, IDC_IV_QUALITY, q);
        robot().click(*dlg, IDC_IV_SINGLE);
        EXPECT_EQ(text(IDC_IV_STATUS), ":: ENTER VALID IMAGE QUALITY ::") << q;
    }
    EXPECT_TRUE(camera.imageRequests().empty());
    robot().type(*dlg, IDC_IV_QUALITY, "100");
    robot().click(*dlg, IDC_IV_SINGLE);
    EXPECT_EQ(text(IDC_IV_STATUS), ":: IMAGE LOADED ::");
    EXPECT_EQ(camera.imageRequests().at(0).quality, 100);
}

TEST_F(ImageViewer, AFailedFetchOrConversionKeepsThePictureAndIsLogged) {
    camera.queueFetch(jpeg());
    camera.queueFetch({0, "", 0});
    camera.queueFetch({DEV_OK, "not a picture at all", 0});
    open();
    robot().click(*dlg, IDC_IV_SINGLE);
    ASSERT_EQ(pictures(), 1);
    robot().click(*dlg, IDC_IV_SINGLE);
    EXPECT_EQ(text(IDC_IV_STATUS), ":: TRANSFER ERR (See DriverErrorLog.txt) ::");
    EXPECT_NE(driverLog().find("Stand-in camera failure"), std::string::npos);
    robot().click(*dlg, IDC_IV_SINGLE);
    EXPECT_EQ(text(IDC_IV_STATUS), ":: TRANSFER ERR (See DriverErrorLog.txt) ::");
    EXPECT_NE(driverLog().find("JPEG"), std::string::npos);
    EXPECT_EQ(pictures(), 1);
    EXPECT_NEAR(picture().pixel(60, 128).g, 40, 8);
}

TEST_F(ImageViewer, ASingleFrameLargerThanAskedForIsRefusedAndThePictureStays) {
    camera.queueFetch(jpeg());
    camera.queueFetch(huge());
    open();
    robot().click(*dlg, IDC_IV_SINGLE);
    ASSERT_EQ(pictures(), 1);
    robot().click(*dlg, IDC_IV_SINGLE);
    EXPECT_EQ(text(IDC_IV_STATUS), ":: TRANSFER ERR (See DriverErrorLog.txt) ::");
    EXPECT_NE(driverLog().find("declares 65500 x 65500 pixels, larger than the 320 x 256 asked for"),
              std::string::npos)
        << driverLog();
    EXPECT_EQ(file(kFromCameraFile), huge().bytes);  // kept as received
    EXPECT_EQ(pictures(), 1);
    EXPECT_NEAR(picture().pixel(60, 128).g, 40, 8);
}

TEST_F(ImageViewer, ContinuousModeShowsFrameAfterFrameUntilStopped) {
    camera.lastFetch = jpeg(5);
    open();
    typeSettings("7", "5", "2");
    robot().click(*dlg, IDC_IV_CONTINUOUS);
    EXPECT_EQ(text(IDC_IV_CONTINUOUS), "Turn Off Continuous Mode");
    for (int id :
         {IDC_IV_SINGLE, IDC_IV_SAVE_SETTINGS, IDC_IV_SHUTTER, IDC_IV_MODE, IDC_IV_GAIN, IDC_IV_QUALITY})
        EXPECT_FALSE(enabled(id)) << id;
    ASSERT_EQ(camera.configsSent().size(), 1u);
    EXPECT_EQ(camera.configsSent()[0].save, 1);
    ASSERT_TRUE(robot().waitUntil([&] { return pictures() >= 3; }));
    stopContinuous();
    // The settings are read again once the worker has ended and the pause has passed.
    EXPECT_TRUE(robot().waitUntil([&] { return text(IDC_IV_STATUS) == ":: SYSTEM IS IDLE ::"; }));
    EXPECT_TRUE(enabled(IDC_IV_SINGLE));
    EXPECT_EQ(camera.mostInside.load(), 1);
    const std::size_t fetched = camera.imageRequests().size();
    robot().settle();
    EXPECT_EQ(camera.imageRequests().size(), fetched);  // the worker has ended
}

TEST_F(ImageViewer, AClickWhileStoppingStartsNoSecondWorker) {
    camera.lastFetch = jpeg(300);
    open();
    typeSettings("7", "5", "2");
    robot().click(*dlg, IDC_IV_CONTINUOUS);
    ASSERT_TRUE(robot().waitUntil([&] { return camera.inside.load() == 1; }));
    // Stop, while the worker is inside a fetch, and click again before the timer has seen the
    // stop (both in one round of the UI thread, so the timer cannot come between).
    EXPECT_EQ(session.onUi([&] {
        return ui::input::click(*dlg, IDC_IV_CONTINUOUS) + ui::input::click(*dlg, IDC_IV_CONTINUOUS);
    }),
              "");
    EXPECT_TRUE(robot().waitUntil([&] { return text(IDC_IV_STATUS) == ":: SYSTEM IS IDLE ::"; }));
    EXPECT_EQ(camera.mostInside.load(), 1);
    EXPECT_EQ(text(IDC_IV_CONTINUOUS), "Turn On Continuous Mode");
}

TEST_F(ImageViewer, ContinuousFailuresKeepThePictureAndPause) {
    camera.queueFetch(jpeg());
    camera.queueFetch({0, "", 0});  // and every fetch after it
    open();
    typeSettings("7", "5", "2");
    const double before = platform::monotonicSeconds();
    robot().click(*dlg, IDC_IV_CONTINUOUS);
    ASSERT_TRUE(robot().waitUntil([&] { return camera.imageRequests().size() >= 4; }));
    EXPECT_EQ(pictures(), 1);
    EXPECT_EQ(text(IDC_IV_STATUS), ":: TRANSFER ERR (See DriverErrorLog.txt) ::");
    // Each failed cycle waited 200 ms (on the test clock) before the next.
    EXPECT_GE(platform::monotonicSeconds() - before, 0.2 * 2);
    stopContinuous();
    EXPECT_TRUE(robot().waitUntil([&] { return text(IDC_IV_STATUS) == ":: SYSTEM IS IDLE ::"; }));
}

TEST_F(ImageViewer, ContinuousFramesLargerThanAskedForAreRefusedAndThePictureStays) {
    camera.queueFetch(jpeg());
    camera.queueFetch(huge());  // and every fetch after it
    open();
    typeSettings("7", "5", "2");
    robot().click(*dlg, IDC_IV_CONTINUOUS);
    // A fourth request: the second and third frames have been refused.
    ASSERT_TRUE(robot().waitUntil([&] { return camera.imageRequests().size() >= 4; }));
    EXPECT_EQ(pictures(), 1);
    EXPECT_EQ(text(IDC_IV_STATUS), ":: TRANSFER ERR (See DriverErrorLog.txt) ::");
    EXPECT_NE(driverLog().find("declares 65500 x 65500 pixels"), std::string::npos) << driverLog();
    EXPECT_NEAR(picture().pixel(60, 128).g, 40, 8);
    stopContinuous();
    EXPECT_TRUE(robot().waitUntil([&] { return text(IDC_IV_STATUS) == ":: SYSTEM IS IDLE ::"; }));
}

TEST_F(ImageViewer, AfterAStopTheControlsComeBackOnlyOnceTheLastFrameIsIn) {
    camera.lastFetch = jpeg();
    open();
    typeSettings("7", "5", "2");
    camera.holdFetches = true;
    robot().click(*dlg, IDC_IV_CONTINUOUS);
    ASSERT_TRUE(robot().waitUntil([&] { return camera.inside.load() == 1; }));
    robot().click(*dlg, IDC_IV_CONTINUOUS);  // stop, with the frame still in flight
    // The timer comes within a second; while the frame is in flight a click could start
    // nothing, so the controls stay off and the button keeps its caption.
    EXPECT_FALSE(robot().waitUntil(
        [&] { return text(IDC_IV_CONTINUOUS) != "Turn Off Continuous Mode" || enabled(IDC_IV_SINGLE); },
        std::chrono::milliseconds(1500)));
    camera.holdFetches = false;
    EXPECT_TRUE(robot().waitUntil([&] { return text(IDC_IV_STATUS) == ":: SYSTEM IS IDLE ::"; }));
    EXPECT_EQ(text(IDC_IV_CONTINUOUS), "Turn On Continuous Mode");
    EXPECT_EQ(pictures(), 1);  // the frame in flight was shown
    robot().click(*dlg, IDC_IV_SINGLE);
    EXPECT_EQ(text(IDC_IV_STATUS), ":: IMAGE LOADED ::");
    EXPECT_EQ(camera.imageRequests().size(), 2u);
}

TEST_F(ImageViewer, ClosingDuringContinuousModeWaitsOnlyForTheFrameInFlight) {
    const std::string inFlight = camtest::Fixture("halves_colour.jpg");
    camera.lastFetch = {DEV_OK, inFlight, 0};
    open();
    typeSettings("7", "5", "2");
    camera.holdFetches = true;
    const auto started = std::chrono::steady_clock::now();
    robot().click(*dlg, IDC_IV_CONTINUOUS);
    ASSERT_TRUE(robot().waitUntil([&] { return camera.inside.load() == 1; }));
    const double before = platform::monotonicSeconds();  // the test clock: only pauses move it
    session.context().post([this] { ui::input::click(*dlg, IDC_IV_CLOSE); });
    // Past the timer's first tick, so that a timer still set would come while the close waits.
    std::this_thread::sleep_until(started + std::chrono::milliseconds(1300));
    ASSERT_FALSE(session.finished());  // the frame is still in flight
    camera.holdFetches = false;
    ASSERT_TRUE(robot().waitUntil([&] { return session.finished(); }));
    // Neither the stop's 1.8 s pause nor its re-read of the settings ran in the close.
    EXPECT_LT(platform::monotonicSeconds() - before, DLG_ImageViewer::kStopPauseMs / 2000.0);
    EXPECT_EQ(camera.configReads.load(), 1);
    EXPECT_EQ(camera.imageRequests().size(), 1u);
    // The frame in flight was completed: stored as received and converted.
    EXPECT_EQ(file(kFromCameraFile), inFlight);
    const auto shown = tbtest::LoadBmp(dir.file(kToDisplayFile));
    ASSERT_TRUE(shown);
    EXPECT_EQ(shown->width(), 326);
}

TEST_F(ImageViewer, ClosingWithTheCameraSilentGivesUpItsFrameAtOnce) {
    camera.lastFetch = jpeg();
    open();
    typeSettings("7", "5", "2");
    camera.silent = true;
    robot().click(*dlg, IDC_IV_CONTINUOUS);
    ASSERT_TRUE(robot().waitUntil([&] { return camera.inside.load() == 1; }));
    session.context().post([this] { ui::input::click(*dlg, IDC_IV_CLOSE); });
    // The camera stays silent: the close does not wait for it.
    ASSERT_TRUE(robot().waitUntil([&] { return session.finished(); }, std::chrono::seconds(5)));
    EXPECT_EQ(camera.abandonedFetches.load(), 1);
    EXPECT_EQ(camera.imageRequests().size(), 1u);
    // Asked for while the worker was in its fetch, and off again once it had ended, so the
    // camera's next fetch waits as ever.
    EXPECT_EQ(camera.abandonCalls, (std::vector<int>{1, 0}));
    EXPECT_EQ(camera.inside.load(), 0);
    EXPECT_FALSE(dlg->m_workerRunning.load());
}

TEST_F(ImageViewer, ClosingInTheMiddleOfAFetchWaitsForTheWorker) {
    camera.lastFetch = jpeg(300);
    open();
    typeSettings("7", "5", "2");
    robot().click(*dlg, IDC_IV_CONTINUOUS);
    ASSERT_TRUE(robot().waitUntil([&] { return camera.inside.load() == 1; }));
    robot().click(*dlg, IDC_IV_CLOSE);
    ASSERT_TRUE(robot().waitUntil([&] { return session.finished(); }));
    EXPECT_EQ(camera.inside.load(), 0);
    EXPECT_FALSE(dlg->m_workerRunning.load());
}

TEST_F(ImageViewer, TheCloseBoxEndsItToo) {
    camera.lastFetch = jpeg(50);
    open();
    typeSettings("7", "5", "2");
    robot().click(*dlg, IDC_IV_CONTINUOUS);
    ASSERT_TRUE(robot().waitUntil([&] { return pictures() >= 1; }));
    robot().closeBox(*dlg);
    ASSERT_TRUE(robot().waitUntil([&] { return session.finished(); }));
    EXPECT_EQ(camera.inside.load(), 0);
}

}  // namespace
