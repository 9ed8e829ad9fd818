// Resizing a window: the user drags a resizable dialog's frame (the robot stands in for the
// backend), the surface and the client rectangle follow, the size handler runs and a paint
// fills the new area; a dialog of fixed size refuses.
#include <gtest/gtest.h>

#include <atomic>
#include <utility>
#include <vector>

#include "tests/ui/TestDialogs.h"
#include "ui/headless/Session.h"

using namespace uitest;
using ui::headless::RobotError;
using ui::headless::Session;
using Sizes = std::vector<std::pair<int, int>>;

class WindowSizeTest : public ::testing::Test {
  protected:
    static void SetUpTestSuite() { registerTestTemplates(); }

    void open(ui::Dialog& d) {
        session.start([&d] { d.doModal(); });
        ASSERT_TRUE(session.robot().waitUntil([&d] { return d.isCreated(); }));
        session.robot().settle();
    }
    Sizes sizes() {
        return session.onUi([this] { return dlg.sizes; });
    }
    int paints() {
        return session.onUi([this] { return dlg.paints; });
    }

    Session session;
    SizingDialog dlg;
};

TEST_F(WindowSizeTest, AResizeReachesTheHandlerAndThePaintFillsTheNewSurface) {
    open(dlg);
    EXPECT_TRUE(dlg.isResizable());
    const int before = paints();
    session.robot().resize(dlg, 400, 300);
    EXPECT_EQ(sizes(), (Sizes{{400, 300}}));
    EXPECT_EQ(dlg.clientRect(), (ui::Rect{0, 0, 400, 300}));
    ASSERT_TRUE(session.robot().waitUntil([&] { return paints() > before; }));
    session.onUi([&] {
        EXPECT_EQ(dlg.surface().width(), 400);
        EXPECT_EQ(dlg.surface().height(), 300);
        EXPECT_EQ(dlg.surface().pixel(399, 299), SizingDialog::kFill);
    });
    // The same size again is no change; a maximised size and back are two.
    session.robot().resize(dlg, 400, 300);
    session.robot().resize(dlg, 1600, 1000);
    session.robot().resize(dlg, 400, 300);
    EXPECT_EQ(sizes(), (Sizes{{400, 300}, {1600, 1000}, {400, 300}}));
}

TEST_F(WindowSizeTest, ZeroSizeIsTakenAndANegativeOneRefused) {
    open(dlg);
    session.robot().resize(dlg, 0, 0);  // minimised
    EXPECT_EQ(dlg.clientRect(), (ui::Rect{0, 0, 0, 0}));
    session.robot().settle();
    session.onUi([&] {
        dlg.paint();
        EXPECT_GE(dlg.surface().width(), 1) << "a surface to draw into, even at no size";
    });
    EXPECT_THROW(session.robot().resize(dlg, -5, 10), RobotError);
    EXPECT_EQ(sizes(), (Sizes{{0, 0}}));
}

TEST_F(WindowSizeTest, MoveWindowToANewSizeCallsTheHandlerAMoveAloneDoesNot) {
    open(dlg);
    session.onUi([&] {
        const ui::Rect r = dlg.windowRect();
        dlg.moveWindow({r.left + 10, r.top + 10, r.right + 10, r.bottom + 10});
        dlg.moveWindow({0, 0, 250, 120});
    });
    EXPECT_EQ(sizes(), (Sizes{{250, 120}}));
}

TEST_F(WindowSizeTest, AFixedSizeDialogRefusesTheUserAndKeepsItsSize) {
    LoggingDialog fixed;
    open(fixed);
    EXPECT_FALSE(fixed.isResizable());
    const ui::Rect before = fixed.clientRect();
    EXPECT_THROW(session.robot().resize(fixed, 400, 300), RobotError);
    EXPECT_EQ(fixed.clientRect(), before);
    session.onUi([&] { fixed.endDialog(ui::IDCANCEL); });
}

TEST_F(WindowSizeTest, AResizableWindowUnderABoxCanStillBeResized) {
    open(dlg);
    // The frame belongs to the window manager: a box up over the dialog does not hold it.
    std::atomic<int> answer{0};
    session.context().post([&] { answer = ui::messageBox("busy", "Box", ui::MB_OK, &dlg); });
    ASSERT_TRUE(session.robot().waitUntil([&] { return session.robot().messageBoxUp(); }));
    session.robot().resize(dlg, 320, 200);
    EXPECT_EQ(dlg.clientRect(), (ui::Rect{0, 0, 320, 200}));
    session.robot().answerMessageBox(ui::IDOK);
    EXPECT_TRUE(session.robot().waitUntil([&] { return answer.load() == ui::IDOK; }));
}
