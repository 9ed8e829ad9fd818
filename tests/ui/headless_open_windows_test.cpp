// The headless backend knows which windows are open, so a test can reach a dialog that a
// handler runs on its own stack.
#include <gtest/gtest.h>

#include "tests/ui/TestDialogs.h"
#include "ui/headless/Session.h"

using namespace uitest;
using ui::headless::Session;

namespace {

// Runs a second dialog of its own from its button, as a page runs a tool.
class OuterDialog : public LoggingDialog {
  public:
    OuterDialog() { onCommand(kButton, &OuterDialog::OnRunInner); }
    void OnRunInner() {
        LoggingDialog inner;
        innerResult = inner.doModal();
    }
    int innerResult = 0;
};

TEST(HeadlessOpenWindows, FindsADialogRunOnAHandlersStackWhileItIsOpen) {
    registerTestTemplates();
    Session session;
    OuterDialog outer;
    EXPECT_EQ(session.backend().openWindow(kDialog), nullptr);
    session.start([&] { outer.doModal(); });
    ASSERT_TRUE(session.robot().waitUntil([&] { return outer.isCreated(); }));
    EXPECT_EQ(session.backend().openWindow(kDialog), &outer);

    session.robot().click(outer, kButton);
    ui::Window* inner = session.backend().openWindow(kDialog);
    ASSERT_NE(inner, nullptr);
    EXPECT_NE(inner, &outer) << "the newest of that id";
    session.robot().pressEscape(*inner);
    ASSERT_TRUE(session.robot().waitUntil([&] { return session.backend().openWindow(kDialog) == &outer; }));
    EXPECT_EQ(session.onUi([&] { return outer.innerResult; }), ui::IDCANCEL);
    EXPECT_EQ(session.backend().openWindow(kPageA), nullptr);
}

}  // namespace
