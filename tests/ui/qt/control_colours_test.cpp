// The colours of static texts, check boxes and radio buttons on the live windows: the dialog's
// colour hook is asked again whenever a control is painted, so a colour that follows the dialog's
// own state shows once the window is painted, although no control changed; a disabled control is
// drawn in the platform's disabled colour, whatever the hook asks. Read from the pixels the screen
// shows (the last paint), on Qt's offscreen platform.
#include <QCheckBox>
#include <QLabel>

#include "tests/ui/qt/QtFixture.h"
#include "tests/ui/qt/ScreenPixels.h"
#include "ui/Dialog.h"

namespace {

using ui::ControlKind;
namespace st = ui::style;

constexpr int kColoursId = 9501;
enum : int { kLabel = 1300, kCheck, kRadio, kDisabledLabel, kDisabledCheck, kDisabledRadio };
constexpr ui::Color kGreen = ui::rgb(0, 175, 0), kFill = ui::rgb(120, 170, 230);

void registerTemplate() {
    ui::DialogTemplate t;
    t.id = kColoursId;
    t.caption = "Colours";
    t.cx = 200;
    t.cy = 100;
    t.controls = {
        {kLabel, ControlKind::Static, "STATUS TEXT", {7, 7, 90, 10}, 0, 0},
        {kCheck, ControlKind::CheckBox, "CHECK BOX", {7, 21, 90, 10}, 0, 0},
        {kRadio, ControlKind::RadioButton, "RADIO BUTTON", {7, 35, 90, 10}, 0, 0},
        {kDisabledLabel, ControlKind::Static, "MAG X LABEL", {103, 7, 90, 10}, st::Disabled, 0},
        {kDisabledCheck, ControlKind::CheckBox, "MAG Y CHECK", {103, 21, 90, 10}, st::Disabled, 0},
        {kDisabledRadio, ControlKind::RadioButton, "MAG Z RADIO", {103, 35, 90, 10}, st::Disabled, 0},
    };
    ui::registerTemplate(t);
}

// Its hook answers from members that the test changes without touching a control.
class ColoursDialog : public ui::Dialog {
  public:
    ColoursDialog() : ui::Dialog(kColoursId) { onCtlColor(&ColoursDialog::OnCtlColor); }
    void OnCtlColor(ui::CtlColor& c) {
        if (!c.control) return;
        c.textColor = text;
        if (ownFill) c.bkColor = c.brush = kFill;
    }
    ui::Color text = ui::kBlack;
    bool ownFill = false;
};

using namespace qtpixels;

class ControlColoursTest : public QtFixture {
  protected:
    void SetUp() override {
        QtFixture::SetUp();
        registerTemplate();
    }
    void withDialog(const std::function<void(ColoursDialog&)>& checks) {
        ColoursDialog dlg;
        run([&] { dlg.doModal(); },
            [&] {
                ASSERT_TRUE(waitUntil([&] { return dlg.isCreated() && backend->widgetOf(dlg) != nullptr; }));
                checks(dlg);
            });
    }
    ui::Rect rectOf(ColoursDialog& dlg, int id) {
        return ui::onUi([&] { return dlg.control(id).rect(); });
    }
    // The screen shows cond within a bound (paints follow the layer's request a moment later).
    bool shows(ColoursDialog& dlg, const std::function<bool(const QImage&)>& cond) {
        return waitUntil(
            [&] {
                const QImage shot = onScreen(dlg, "control_colours.png");
                return !shot.isNull() && cond(shot);
            },
            std::chrono::seconds(5));
    }
};

TEST_F(ControlColoursTest, APaintOfTheWindowAsksTheHookAgainForEveryControl) {
    withDialog([&](ColoursDialog& dlg) {
        const int ids[] = {kLabel, kCheck, kRadio};
        // Painted black on the dialog's face when it opens.
        ASSERT_TRUE(shows(dlg, [&](const QImage& shot) {
            for (int id : ids)
                if (countIn(shot, rectOf(dlg, id), dark) < 10) return false;
            return true;
        }));

        // The dialog's state changes, no control does; a paint of the window shows it.
        ui::onUi([&] {
            dlg.text = kGreen;
            dlg.ownFill = true;
            dlg.invalidate();
        });
        const QRgb fill = qRgb(kFill.r, kFill.g, kFill.b);
        const auto coloured = [&](const QImage& shot) {
            for (int id : ids) {
                const ui::Rect r = rectOf(dlg, id);
                if (countIn(shot, r, greenish) < 10 || countIn(shot, r, dark) > 0) return false;
                // The far end of each control holds no text: the dialog's brush.
                if (shot.pixel(r.right - 2, r.top + 1) != fill) return false;
            }
            return true;
        };
        EXPECT_TRUE(shows(dlg, coloured)) << "green on the dialog's brush";

        // Minimised and restored, the window is painted again in the same colours.
        ui::onUi([&] {
            backend->widgetOf(dlg)->showMinimized();
            backend->widgetOf(dlg)->showNormal();
        });
        EXPECT_TRUE(shows(dlg, coloured)) << "after the window was restored";

        ui::onUi([&] {
            dlg.text = ui::kBlack;
            dlg.ownFill = false;
            dlg.invalidate();
        });
        EXPECT_TRUE(shows(dlg, [&](const QImage& shot) {
            for (int id : ids) {
                const ui::Rect r = rectOf(dlg, id);
                if (countIn(shot, r, greenish) > 0 || countIn(shot, r, dark) < 10) return false;
                if (shot.pixel(r.right - 2, r.top + 1) == fill) return false;
            }
            return true;
        })) << "black on the face again";
        ui::onUi([&] { dlg.endDialog(ui::IDOK); });
    });
}

TEST_F(ControlColoursTest, AnEnabledControlOfADisabledWindowKeepsItsColours) {
    withDialog([&](ColoursDialog& dlg) {
        // A window disabled while it works (a page during a search) takes no input, but its own
        // enabled texts are drawn as before, in the hook's colour.
        ui::onUi([&] {
            dlg.text = kGreen;
            dlg.enableWindow(false);
            dlg.invalidate();
        });
        EXPECT_TRUE(shows(dlg, [&](const QImage& shot) {
            for (int id : {kLabel, kCheck, kRadio})
                if (countIn(shot, rectOf(dlg, id), greenish) < 10) return false;
            return countIn(shot, rectOf(dlg, kDisabledLabel), greenish) == 0;
        }));
        ui::onUi([&] {
            dlg.enableWindow(true);
            dlg.endDialog(ui::IDOK);
        });
    });
}

TEST_F(ControlColoursTest, ADisabledControlIsDrawnInThePlatformsDisabledColour) {
    withDialog([&](ColoursDialog& dlg) {
        // The hook asks for black; the disabled ones are drawn in the platform's colour for them.
        const QRgb disabled = ui::onUi(
            [&] { return QApplication::palette().color(QPalette::Disabled, QPalette::WindowText).rgb(); });
        ASSERT_FALSE(dark(disabled)) << "the platform's disabled text is not black";
        // The text's part: a button's indicator keeps the style's own outline.
        const auto inDisabledColour = [&](const QImage& shot, int id) {
            ui::Rect r = rectOf(dlg, id);
            r.left += 20;
            return near(darkest(shot, r), disabled);
        };
        struct Pair {
            int enabled, disabled;
        };
        for (const Pair& p :
             {Pair{kLabel, kDisabledLabel}, {kCheck, kDisabledCheck}, {kRadio, kDisabledRadio}}) {
            SCOPED_TRACE(::testing::Message() << "control " << p.disabled);
            EXPECT_TRUE(shows(dlg, [&](const QImage& shot) {
                return inDisabledColour(shot, p.disabled) &&
                       countIn(shot, rectOf(dlg, p.enabled), dark) >= 10;
            }));
        }

        // Enabled from code, the label takes the hook's colour.
        ui::onUi([&] { dlg.control(kDisabledLabel).enable(true); });
        EXPECT_TRUE(shows(
            dlg, [&](const QImage& shot) { return countIn(shot, rectOf(dlg, kDisabledLabel), dark) >= 10; }));
        // Disabled again, with a green asked for, it keeps the disabled colour.
        ui::onUi([&] {
            dlg.text = kGreen;
            dlg.control(kDisabledLabel).enable(false);
            dlg.invalidate();
        });
        EXPECT_TRUE(shows(dlg, [&](const QImage& shot) {
            return inDisabledColour(shot, kDisabledLabel) &&
                   countIn(shot, rectOf(dlg, kDisabledLabel), greenish) == 0 &&
                   countIn(shot, rectOf(dlg, kLabel), greenish) >= 10;
        }));
        ui::onUi([&] { dlg.endDialog(ui::IDOK); });
    });
}

}  // namespace
