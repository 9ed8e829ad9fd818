// Where the keys go on the live windows: a dialog opens with the keyboard on its default button;
// Tab moves the focus and Enter presses the push button that has it; a box or a dialog opened
// over another takes the keyboard however it was opened, keeps it when the window system
// activates the dialog below, and hands it back to that dialog when it closes. Keys are pressed
// at the keyboard: they reach whichever window has the focus, and are lost when that is the
// wrong one.
#include <QApplication>
#include <QPushButton>
#include <atomic>

#include "tests/ui/qt/QtFixture.h"
#include "tests/ui/qt/QtInput.h"
#include "ui/Dialog.h"
#include "ui/MessageBox.h"
#include "ui/Template.h"

namespace {

constexpr int kKeysId = 9401;
constexpr int kButton = 1001, kDefault = 1002;

void registerTemplate() {
    ui::DialogTemplate t;
    t.id = kKeysId;
    t.caption = "Keys";
    t.cx = 160;
    t.cy = 60;
    // The plain button comes first: the keyboard would start there if it went by order alone.
    t.controls = {
        {kButton, ui::ControlKind::PushButton, "Button", {7, 7, 50, 14}, 0, 0},
        {kDefault, ui::ControlKind::PushButton, "Default", {103, 39, 50, 14}, ui::style::DefaultButton, 0},
    };
    ui::registerTemplate(t);
}

// How a box comes up over its dialog.
enum class Opened { Never, InItsDialogsInit, ByAClick, ByATimer, ByAWorker };

// A dialog that counts its two buttons and opens a box the way it is told to. In the init case
// the click on its button opens a second dialog that asks in its OnInitDialog, before it is
// shown.
class KeysDialog : public ui::Dialog {
  public:
    explicit KeysDialog(Opened how, KeysDialog* next = nullptr)
        : ui::Dialog(kKeysId), how_(how), next_(next) {
        onCommand(kButton, &KeysDialog::OnButton);
        onCommand(kDefault, &KeysDialog::OnDefault);
        onTimer(&KeysDialog::OnTimer);
    }
    bool OnInitDialog() override {
        ui::Dialog::OnInitDialog();
        if (how_ == Opened::InItsDialogsInit && !next_) Ask();
        if (how_ == Opened::ByATimer) setTimer(1, 20);
        if (how_ == Opened::ByAWorker) startWorker([this] { Ask(); });
        return true;
    }
    void OnButton() {
        ++buttons;
        if (next_) next_->doModal();
        if (how_ == Opened::ByAClick) Ask();
    }
    void OnDefault() { ++defaults; }
    void OnTimer(int id) {
        killTimer(id);
        Ask();
    }
    void Ask() { answer = ui::messageBox("Device set.", "Configuration Succeeded", ui::MB_OK, this); }

    std::atomic<int> buttons{0};
    std::atomic<int> defaults{0};
    std::atomic<int> answer{0};

  private:
    Opened how_;
    KeysDialog* next_;
};

class KeyboardFocus : public QtFixture {
  protected:
    static void SetUpTestSuite() {
        QtFixture::SetUpTestSuite();
        registerTemplate();
    }
    void press(Qt::Key k) {
        ui::onUi([k] { qtinput::keyAtTheKeyboard(k); });
    }
};

TEST_F(KeyboardFocus, ADialogOpensWithTheKeyboardOnItsDefaultButton) {
    KeysDialog dlg(Opened::Never);
    run([&] { dlg.doModal(); },
        [&] {
            ASSERT_TRUE(keyboardIn(dlg));
            // Space presses the button that has the focus: the default one.
            press(Qt::Key_Space);
            EXPECT_TRUE(waitUntil([&] { return dlg.defaults + dlg.buttons > 0; }, std::chrono::seconds(5)));
            EXPECT_EQ(dlg.defaults.load(), 1);
            EXPECT_EQ(dlg.buttons.load(), 0);
        });
}

TEST_F(KeyboardFocus, EnterPressesTheButtonThatHasTheFocusWhichShowsAsTheDefault) {
    KeysDialog dlg(Opened::Never);
    run([&] { dlg.doModal(); },
        [&] {
            ASSERT_TRUE(keyboardIn(dlg));
            auto isDefault = [&](int id) {
                return ui::onUi([&] { return controlWidget<QPushButton>(dlg, id)->isDefault(); });
            };
            auto focused = [&] { return ui::onUi([] { return QApplication::focusWidget(); }); };
            EXPECT_TRUE(isDefault(kDefault));
            press(Qt::Key_Tab);  // round to the first button
            EXPECT_EQ(focused(), ui::onUi([&] { return controlWidget(dlg, kButton); }));
            EXPECT_TRUE(isDefault(kButton));
            EXPECT_FALSE(isDefault(kDefault));
            press(Qt::Key_Return);
            EXPECT_TRUE(waitUntil([&] { return dlg.buttons == 1; }, std::chrono::seconds(5)));
            EXPECT_EQ(dlg.defaults.load(), 0);
            press(Qt::Key_Tab);
            EXPECT_TRUE(isDefault(kDefault));
            EXPECT_FALSE(isDefault(kButton));
            press(Qt::Key_Enter);  // the keypad's
            EXPECT_TRUE(waitUntil([&] { return dlg.defaults == 1; }, std::chrono::seconds(5)));
            // Shift+Tab goes back; a button disabled while it has the focus leaves it to the
            // dialog, and Enter goes to the default button again.
            ui::onUi([] { qtinput::keyAtTheKeyboard(Qt::Key_Backtab); });
            EXPECT_TRUE(isDefault(kButton));
            dlg.control(kButton).enable(false);
            EXPECT_TRUE(isDefault(kDefault));
            press(Qt::Key_Return);
            EXPECT_TRUE(waitUntil([&] { return dlg.defaults == 2; }, std::chrono::seconds(5)));
            EXPECT_EQ(dlg.buttons.load(), 1);
        });
}

TEST_F(KeyboardFocus, ADialogOpenedOverAnotherGivesTheKeysBackWhenItCloses) {
    KeysDialog inner(Opened::Never);
    KeysDialog dlg(Opened::Never, &inner);
    run([&] { dlg.doModal(); },
        [&] {
            ASSERT_TRUE(keyboardIn(dlg));
            clickButton(dlg, kButton);  // returns once the inner dialog's loop runs
            ASSERT_TRUE(waitUntil([&] { return inner.isCreated(); }));
            EXPECT_TRUE(keyboardIn(inner));
            press(Qt::Key_Escape);
            ASSERT_TRUE(waitUntil([&] { return !inner.isCreated(); }, std::chrono::seconds(5)));
            EXPECT_TRUE(keyboardIn(dlg));
            // Keys at the keyboard reach it: Tab from the button clicked to the default one.
            press(Qt::Key_Tab);
            press(Qt::Key_Return);
            EXPECT_TRUE(waitUntil([&] { return dlg.defaults == 1; }, std::chrono::seconds(5)));
        });
}

class KeyboardFocusOfABox : public KeyboardFocus, public ::testing::WithParamInterface<Opened> {};

// Whether a box was raised above the windows (Qt tells a window that it was).
class BoxRaised : public QObject {
  public:
    bool eventFilter(QObject* watched, QEvent* e) override {
        if (e->type() == QEvent::ZOrderChange && qobject_cast<QMessageBox*>(watched)) raised = true;
        return false;
    }
    std::atomic<bool> raised{false};
};

TEST_P(KeyboardFocusOfABox, TakesTheKeysOverItsDialogAndGivesThemBackWhenAnswered) {
    KeysDialog inner(Opened::InItsDialogsInit);
    const bool nested = GetParam() == Opened::InItsDialogsInit;
    KeysDialog dlg(GetParam(), nested ? &inner : nullptr);
    KeysDialog& owner = nested ? inner : dlg;
    BoxRaised boxRaised;
    qApp->installEventFilter(&boxRaised);
    run([&] { dlg.doModal(); },
        [&] {
            if (GetParam() == Opened::ByAClick || nested) {
                ASSERT_TRUE(keyboardIn(dlg));
                clickButton(dlg, kButton);
            }
            ASSERT_TRUE(waitUntil([] { return visibleMessageBox() != nullptr; }));
            EXPECT_TRUE(keyboardInTheBox());
            // Above its dialog, wherever the window manager would map a new window.
            EXPECT_TRUE(boxRaised.raised.load());
            // The window system activates the dialog under the box after the box came up: it
            // applies a new window's activation once the window is mapped, or the technician
            // clicks the dialog.
            ASSERT_TRUE(activatedByTheWindowSystem(owner));
            EXPECT_TRUE(keyboardInTheBox());
            press(Qt::Key_Return);
            EXPECT_TRUE(waitUntil([&] { return owner.answer == ui::IDOK; }, std::chrono::seconds(5)));
            EXPECT_TRUE(waitUntil([] { return visibleMessageBox() == nullptr; }, std::chrono::seconds(5)));
            // Closed, the box leaves the keys to its dialog: Enter reaches the button that has
            // the focus there, the default one or the one the click left it on (which asks again).
            EXPECT_TRUE(keyboardIn(owner));
            if (GetParam() == Opened::ByAClick) {
                // Queued as the display queues it: the handler it runs waits in the box's loop.
                ui::onUi([&] { qtinput::queueKey(backend->widgetOf(owner), Qt::Key_Return); });
                EXPECT_TRUE(waitUntil([&] { return owner.buttons == 2; }, std::chrono::seconds(5)));
                EXPECT_TRUE(keyboardInTheBox());
                press(Qt::Key_Return);
                EXPECT_TRUE(
                    waitUntil([] { return visibleMessageBox() == nullptr; }, std::chrono::seconds(5)));
                EXPECT_EQ(owner.defaults.load(), 0);
            } else {
                press(Qt::Key_Return);
                EXPECT_TRUE(waitUntil([&] { return owner.defaults == 1; }, std::chrono::seconds(5)));
            }
        });
    qApp->removeEventFilter(&boxRaised);
}

INSTANTIATE_TEST_SUITE_P(Opened, KeyboardFocusOfABox,
                         ::testing::Values(Opened::InItsDialogsInit, Opened::ByAClick, Opened::ByATimer,
                                           Opened::ByAWorker),
                         [](const auto& info) {
                             switch (info.param) {
                                 case Opened::InItsDialogsInit:
                                     return "InItsDialogsInit";
                                 case Opened::ByAClick:
                                     return "ByAClick";
                                 case Opened::ByATimer:
                                     return "ByATimer";
                                 default:
                                     return "ByAWorker";
                             }
                         });

}  // namespace
