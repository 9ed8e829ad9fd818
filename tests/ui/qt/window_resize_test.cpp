// Resizing on the live windows: a resizable dialog's widget can be resized and maximised and
// the layer follows on the UI thread; a dialog of fixed size keeps its size.
#include <QWidget>

#include "tests/ui/TestDialogs.h"
#include "tests/ui/qt/QtFixture.h"

// Runs a dialog modally while a driver resizes or maximises the Qt widget behind it, then checks
// that the dialog's own client rectangle, and for the resizable one its size handler and surface
// too, agree with the widget. The resizes go through ui::onUi, and waitUntil polls for effects
// that reach the dialog later. Both drivers finish with endDialog, which lets doModal return.
class WindowResizeTest : public QtFixture {
  protected:
    static void SetUpTestSuite() {
        QtFixture::SetUpTestSuite();
        uitest::registerTestTemplates();
    }
    bool sameSize(const ui::Window& w, QWidget* widget) {
        const ui::Rect r = w.clientRect();
        return r.width() == widget->width() && r.height() == widget->height();
    }
};

TEST_F(WindowResizeTest, AResizableDialogFollowsItsWidgetWhenResizedAndMaximised) {
    uitest::SizingDialog dlg;
    run([&] { dlg.doModal(); },
        [&] {
            ASSERT_TRUE(waitUntil([&] { return dlg.isCreated() && backend->widgetOf(dlg) != nullptr; }));
            QWidget* widget = ui::onUi([&] { return backend->widgetOf(dlg); });
            ui::onUi([&] { widget->resize(640, 480); });
            ASSERT_TRUE(waitUntil([&] { return dlg.clientRect() == ui::Rect{0, 0, 640, 480}; }));
            ui::onUi([&] {
                // Guards the back() below, which is undefined on an empty container; a failed
                // ASSERT leaves only this lambda, not the whole test.
                ASSERT_FALSE(dlg.sizes.empty());
                EXPECT_EQ(dlg.sizes.back(), (std::pair{640, 480}));
                EXPECT_EQ(dlg.sizesOffUi, 0) << "the size handler runs on the UI thread";
                EXPECT_EQ(dlg.surface().width(), 640);
            });
            ui::onUi([&] { widget->showMaximized(); });
            EXPECT_TRUE(waitUntil([&] { return widget->isMaximized() && sameSize(dlg, widget); }));
            EXPECT_TRUE(waitUntil([&] { return dlg.surface().pixel(0, 0) == uitest::SizingDialog::kFill; }))
                << "painted again at the new size";
            ui::onUi([&] { dlg.endDialog(ui::IDOK); });
        });
}

TEST_F(WindowResizeTest, AFixedSizeDialogKeepsItsSize) {
    uitest::LoggingDialog dlg;
    run([&] { dlg.doModal(); },
        [&] {
            ASSERT_TRUE(waitUntil([&] { return dlg.isCreated() && backend->widgetOf(dlg) != nullptr; }));
            QWidget* widget = ui::onUi([&] { return backend->widgetOf(dlg); });
            const ui::Rect before = dlg.clientRect();
            ui::onUi([&] {
                // With equal minimum and maximum sizes Qt clamps the resize that follows, so
                // asking for 200 by 100 pixels more changes nothing.
                EXPECT_EQ(widget->minimumSize(), widget->maximumSize());
                widget->resize(before.width() + 200, before.height() + 100);
            });
            // Gives pending resize events their turn first; otherwise the comparison below could
            // pass merely because a change had not arrived yet.
            ui::onUi([] { QCoreApplication::processEvents(); });
            EXPECT_EQ(dlg.clientRect(), before);
            EXPECT_TRUE(waitUntil([&] { return sameSize(dlg, widget); }));
            ui::onUi([&] { dlg.endDialog(ui::IDOK); });
        });
}
