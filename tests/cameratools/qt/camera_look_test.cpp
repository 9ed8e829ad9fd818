// The image viewer's picture and the focusing tool's bar as the live windows show them, read
// by the pixels of grabs on Qt's offscreen platform, over the stand-in camera.
#include <filesystem>

#include "cameratools/focus/DLG_LUMO2_Focus.h"
#include "cameratools/focus/FocusSettings.h"
#include "cameratools/viewer/DLG_ImageViewer.h"
#include "res/ResourceIds.h"
#include "tests/cameratools/StandInCamera.h"
#include "tests/ui/qt/QtFixture.h"

namespace {

// Opens the two camera dialogs for real and judges them by the colours of their pixels. Each test
// queues the camera's reply first, then hands run() two functions: one shows the dialog modally,
// the other clicks, waits for the status text and grabs the window. The second must also end the
// dialog, since doModal() returns only then. The constructor moves to a temporary folder and
// resets the globals before it swaps the camera in.
class CameraLook : public QtFixture {
  protected:
    CameraLook() : cwd_(dir.path()) {
        std::filesystem::create_directories(dir.file("Data/Images"));
        ResetAppGlobalsForTests();
        ResetTestSettingsForTests();
        ResetCameraStationForTests();
        SetDefaultFocusSettings();
        g_visibleTargetCount = 22;
        g_focusAreaGoal = 10.0;
        CreateDriverErrorLog();
        swap.emplace(camera);
    }
    // One channel is enough, as red, green and blue are equal in a grey.
    static int grey(const QImage& image, int x, int y) { return qGreen(image.pixel(x, y)); }

    tbtest::TempDir dir;
    tbtest::CwdGuard cwd_;
    camtest::StandInCamera camera;
    // Declared after the camera so that it is destroyed first, while the camera it refers to still
    // exists.
    std::optional<camtest::CameraSwap> swap;
};

TEST_F(CameraLook, TheViewersPictureShowsBothHalves) {
    camera.queueFetch({DEV_OK, camtest::Fixture("halves_grey.jpg"), 0});
    camera.config.shutterMode = 2;
    camera.config.exposure = 0.005;
    DLG_ImageViewer dlg;
    run([&] { dlg.doModal(); },
        [&] {
            ASSERT_TRUE(waitUntil([&] { return dlg.isCreated() && backend->widgetOf(dlg); }));
            clickButton(dlg, IDC_IV_SINGLE);
            ASSERT_TRUE(waitUntil([&] { return dlg.control(IDC_IV_STATUS).text() == ":: IMAGE LOADED ::"; }));
            screenshot(dlg, "image_viewer.png");
            const QImage picture =
                ui::onUi([&] { return controlWidget(dlg, IDC_IV_PICTURE)->grab().toImage(); });
            ASSERT_GE(picture.width(), 326);
            ASSERT_GE(picture.height(), 256);
            // The points lie well to either side of the middle, and the tolerance of 8 allows for
            // JPEG loss and scaling.
            EXPECT_NEAR(grey(picture, 60, 128), 40, 8);
            EXPECT_NEAR(grey(picture, 260, 128), 200, 8);
            ui::onUi([&] { dlg.OnCloseButton(); });
        });
}

TEST_F(CameraLook, TheFocusingBarShowsTheGoalAndTheBlueMarker) {
    // The 22 equals the g_visibleTargetCount set in the constructor, in keeping with the 100%
    // awaited below.
    camera.queueRead(DEV_OK, {0, 22, 0, 7000, 5000});
    DLG_LUMO2_Focus dlg;
    run([&] { dlg.doModal(); },
        [&] {
            ASSERT_TRUE(waitUntil([&] { return dlg.isCreated() && backend->widgetOf(dlg); }));
            clickButton(dlg, IDC_FT_VISIBLE);
            ASSERT_TRUE(waitUntil(
                [&] { return dlg.control(IDC_FT_STATUS).text() == "100% Of Targets Specified Seen."; }));
            // The status text can change before the bar is repainted, so the marker's pixel is
            // polled instead of being read once.
            ASSERT_TRUE(waitUntil([&] {
                const QImage shot = backend->widgetOf(dlg)->grab().toImage();
                return shot.pixel(40, 16) == qRgb(70, 70, 240);
            }));
            const QImage shot = screenshot(dlg, "focus_tool.png");
            EXPECT_EQ(shot.pixel(40, 50), qRgb(0, 175, 0));       // the goal region
            EXPECT_EQ(shot.pixel(40, 300), qRgb(255, 255, 255));  // the bar
            EXPECT_EQ(shot.pixel(28, 300), qRgb(0, 0, 0));        // its frame
            ui::onUi([&] {
                dlg.m_stop = 1;
                dlg.endDialog(ui::IDCANCEL);
            });
        });
}

}  // namespace
