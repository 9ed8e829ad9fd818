// The image viewer refuses a gain out of its range with "Invalid Setting Entered": typed and
// clicked as the technician does, the box has the keyboard, keeps it when the window system
// activates the viewer under it, and Enter answers it; then the keys go to the viewer again.
#include "tests/cameratools/StandInCamera.h"
// Qt's headers after the stand-in's: Qt's keyword macros would rewrite it.
#include "cameratools/viewer/DLG_ImageViewer.h"
#include "cameratools/viewer/ViewerSettings.h"
#include "res/ResourceIds.h"
#include "tests/ui/qt/QtFixture.h"
#include "tests/ui/qt/QtInput.h"

namespace {

class ImageViewerKeyboard : public QtFixture {
  protected:
    ImageViewerKeyboard() : cwd_(dir.path()) {
        std::filesystem::create_directories(dir.file("Data/Images"));
        ResetAppGlobalsForTests();
        ResetCameraStationForTests();
        CreateDriverErrorLog();
        swap.emplace(camera);
    }

    tbtest::TempDir dir;
    tbtest::CwdGuard cwd_;
    camtest::StandInCamera camera;
    std::optional<camtest::CameraSwap> swap;
};

TEST_F(ImageViewerKeyboard, EnterAnswersTheRefusalOfAGainOutOfRange) {
    DLG_ImageViewer dlg;
    run([&] { dlg.doModal(); },
        [&] {
            ASSERT_TRUE(waitUntil([&] { return dlg.isCreated() && backend->widgetOf(dlg); }));
            ui::onUi([&] {
                QWidget* gain = controlWidget(dlg, IDC_IV_GAIN);
                qtinput::click(gain);
                QTest::keyClick(gain, Qt::Key_A, Qt::ControlModifier);
                QTest::keyClicks(gain, "20");
                qtinput::queueClick(controlWidget(dlg, IDC_IV_SAVE_SETTINGS));
            });
            expectTheBoxKeepsTheKeysUntilEnterAnswersIt(dlg, kInvalidSettingTitle);
            ui::onUi([&] { dlg.OnCloseButton(); });
        });
}

}  // namespace
