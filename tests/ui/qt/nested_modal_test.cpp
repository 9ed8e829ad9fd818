// Modal dialogs inside modal dialogs on Qt's nested event loops: each opens from a handler of the
// one below, takes the input while it is up, hands its result back, and every window's timer
// keeps firing all the while, inside a message box too.
#include <QPushButton>
#include <atomic>

#include "tests/ui/qt/QtFixture.h"
#include "ui/Dialog.h"
#include "ui/MessageBox.h"
#include "ui/Template.h"

namespace {

constexpr int kOuterId = 9301, kMiddleId = 9302, kInnerId = 9303;
constexpr int kOpenButton = 1001, kAskButton = 1002;

void registerTemplates() {
    for (int id : {kOuterId, kMiddleId, kInnerId}) {
        ui::DialogTemplate t;
        t.id = id;
        t.caption = "Level " + std::to_string(id - kOuterId);
        t.cx = 160;
        t.cy = 60;
        t.controls = {
            {kOpenButton, ui::ControlKind::PushButton, "Open", {7, 7, 50, 14}, 0, 0},
            {kAskButton, ui::ControlKind::PushButton, "Ask", {7, 25, 50, 14}, 0, 0},
            {ui::IDOK, ui::ControlKind::PushButton, "OK", {103, 39, 50, 14}, ui::style::DefaultButton, 0},
        };
        ui::registerTemplate(t);
    }
}

// A dialog with a 20 ms timer; "Open" runs the next level modally from its handler, "Ask" a box.
class LevelDialog : public ui::Dialog {
  public:
    LevelDialog(int templateId, LevelDialog* next) : ui::Dialog(templateId), next_(next) {
        onCommand(kOpenButton, &LevelDialog::OnOpen);
        onCommand(kAskButton, &LevelDialog::OnAsk);
        onTimer(&LevelDialog::OnTimer);
    }
    bool OnInitDialog() override {
        ui::Dialog::OnInitDialog();
        setTimer(1, 20);
        return true;
    }
    void OnOpen() {
        if (!next_) return;
        ++opens;
        nextResult = next_->doModal();
    }
    void OnAsk() { answer = ui::messageBox("Keep going?", "Level", ui::MB_YESNO, this); }
    void OnTimer(int) { ++ticks; }

    std::atomic<int> ticks{0};
    std::atomic<int> opens{0};
    std::atomic<int> nextResult{0};
    std::atomic<int> answer{0};

  private:
    LevelDialog* next_;
};

class NestedModalTest : public QtFixture {
  protected:
    void SetUp() override {
        QtFixture::SetUp();
        registerTemplates();
    }
    // True when every dialog's timer fires again from now on.
    bool allTick(std::initializer_list<LevelDialog*> dialogs) {
        std::vector<int> before;
        for (auto* d : dialogs) before.push_back(d->ticks.load());
        return waitUntil([&] {
            size_t i = 0;
            for (auto* d : dialogs)
                if (d->ticks.load() < before[i++] + 3) return false;
            return true;
        });
    }
    bool shown(const ui::Window& w) {
        return waitUntil([&] {
            QWidget* widget = backend->widgetOf(w);
            return widget && widget->isVisible();
        });
    }
};

TEST_F(NestedModalTest, ThreeLevelsAndABoxWithEveryTimerFiring) {
    LevelDialog inner(kInnerId, nullptr);
    LevelDialog middle(kMiddleId, &inner);
    LevelDialog outer(kOuterId, &middle);
    int outerResult = 0;
    run([&] { outerResult = outer.doModal(); },
        [&] {
            ASSERT_TRUE(shown(outer));
            clickButton(outer, kOpenButton);  // returns once the middle dialog's loop runs
            ASSERT_TRUE(shown(middle));
            EXPECT_TRUE(ui::onUi([&] { return backend->widgetOf(middle)->isWindow(); }));
            EXPECT_EQ(ui::onUi([&] { return backend->widgetOf(middle)->windowTitle().toStdString(); }),
                      "Level 1");
            EXPECT_TRUE(allTick({&outer, &middle}));

            clickButton(middle, kOpenButton);
            ASSERT_TRUE(shown(inner));
            EXPECT_TRUE(allTick({&outer, &middle, &inner}));

            // The windows below the innermost take no input.
            clickButton(outer, kOpenButton);
            clickButton(middle, kAskButton);
            EXPECT_EQ(outer.opens.load(), 1);
            EXPECT_EQ(ui::onUi([] { return visibleMessageBox(); }), nullptr);

            // A box from the innermost dialog: the timers go on under it.
            clickButton(inner, kAskButton);
            QMessageBox* box = nullptr;
            ASSERT_TRUE(waitUntil([&] { return (box = visibleMessageBox()) != nullptr; }));
            EXPECT_TRUE(allTick({&outer, &middle, &inner}));
            clickButton(inner, kOpenButton);  // under the box: refused, nothing happens
            ui::onUi([&] { box->button(QMessageBox::Yes)->click(); });
            ASSERT_TRUE(waitUntil([&] { return inner.answer.load() == ui::IDYES; }));

            // Tab from the button clicked last to OK and Enter on the innermost dialog ends it
            // with OK; the result goes to the handler that opened it, and the middle dialog takes
            // the input again.
            pressKey(inner, Qt::Key_Tab);
            pressKey(inner, Qt::Key_Return);
            ASSERT_TRUE(waitUntil([&] { return !inner.isCreated(); }));
            EXPECT_EQ(middle.nextResult.load(), ui::IDOK);
            EXPECT_TRUE(allTick({&outer, &middle}));
            clickButton(middle, kAskButton);
            ASSERT_TRUE(waitUntil([&] { return (box = visibleMessageBox()) != nullptr; }));
            ui::onUi([&] { box->button(QMessageBox::No)->click(); });
            ASSERT_TRUE(waitUntil([&] { return middle.answer.load() == ui::IDNO; }));

            // Escape ends the middle one with IDCANCEL; the outer dialog can open it again.
            pressKey(middle, Qt::Key_Escape);
            ASSERT_TRUE(waitUntil([&] { return !middle.isCreated(); }));
            EXPECT_EQ(outer.nextResult.load(), ui::IDCANCEL);
            EXPECT_TRUE(allTick({&outer}));
            clickButton(outer, kOpenButton);
            ASSERT_TRUE(shown(middle));
            EXPECT_EQ(outer.opens.load(), 2);
            EXPECT_TRUE(allTick({&outer, &middle}));
            pressKey(middle, Qt::Key_Escape);
            ASSERT_TRUE(waitUntil([&] { return !middle.isCreated(); }));
            pressKey(outer, Qt::Key_Tab);  // from Open, over Ask, to OK
            pressKey(outer, Qt::Key_Tab);
            pressKey(outer, Qt::Key_Return);
            EXPECT_TRUE(waitUntil([&] { return !outer.isCreated(); }));
        });
    EXPECT_EQ(outerResult, ui::IDOK);
    EXPECT_EQ(inner.opens.load(), 0);
}

}  // namespace
