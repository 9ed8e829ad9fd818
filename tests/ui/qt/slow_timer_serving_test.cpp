// A dialog whose tick takes longer than its period, as one that waits on a slow device does, on
// Qt's offscreen platform: a click, Escape, the close box and a repaint that Qt asks for, each
// delivered by Qt's own event queue, come before the next tick but one, and nothing ticks once
// the dialog has ended. Counted in ticks, not in time (one run of the dialog a test: the
// fixture's run ends every loop).
#include <QPushButton>
#include <atomic>
#include <chrono>
#include <thread>

#include "tests/ui/qt/QtFixture.h"
#include "tests/ui/qt/QtInput.h"
#include "ui/Dialog.h"
#include "ui/Template.h"

namespace {

constexpr int kSlowId = 9401;
constexpr int kCountButton = 1001;

void registerTemplate() {
    ui::DialogTemplate t;
    t.id = kSlowId;
    t.caption = "Slow ticks";
    t.cx = 160;
    t.cy = 60;
    t.controls = {
        {kCountButton, ui::ControlKind::PushButton, "Count", {7, 7, 50, 14}, 0, 0},
        {ui::IDOK, ui::ControlKind::PushButton, "OK", {103, 39, 50, 14}, ui::style::DefaultButton, 0},
    };
    ui::registerTemplate(t);
}

// A 20 ms timer whose handler takes 30 ms.
class SlowDialog : public ui::Dialog {
  public:
    SlowDialog() : ui::Dialog(kSlowId) {
        onCommand(kCountButton, &SlowDialog::OnCount);
        onTimer(&SlowDialog::OnTimer);
    }
    bool OnInitDialog() override {
        ui::Dialog::OnInitDialog();
        setTimer(1, 20);
        return true;
    }
    void OnTimer(int) {
        ticks.fetch_add(1);
        std::this_thread::sleep_for(std::chrono::milliseconds(30));
    }
    void OnCount() { ++clicks; }

    std::atomic<int> ticks{0};
    std::atomic<int> clicks{0};
};

// Notes the ticks begun at each paint of the window's own widget (UI thread).
struct PaintWatch : QObject {
    explicit PaintWatch(const std::atomic<int>& ticks) : ticks_(ticks) {}
    bool eventFilter(QObject*, QEvent* e) override {
        if (e->type() == QEvent::Paint) {
            ++paints;
            ticksAtLastPaint.store(ticks_.load());
        }
        return false;
    }
    std::atomic<int> paints{0};
    std::atomic<int> ticksAtLastPaint{-1};

  private:
    const std::atomic<int>& ticks_;
};

class SlowTimerServing : public QtFixture {
  protected:
    static void SetUpTestSuite() {
        QtFixture::SetUpTestSuite();
        registerTemplate();
    }

    // Runs the dialog; the driver gets it once it is on screen and ticking.
    int runTicking(const std::function<void(QWidget*)>& driver) {
        int result = 0;
        run([&] { result = dlg.doModal(); },
            [&] {
                QWidget* top = nullptr;
                ASSERT_TRUE(waitUntil([&] { return dlg.isCreated() && (top = backend->widgetOf(dlg)); }));
                ASSERT_TRUE(waitUntil([&] { return dlg.ticks.load() >= 2; }));
                driver(top);
            });
        return result;
    }

    // Queues the input and waits until Qt delivered it, or until eight more ticks have gone by.
    std::shared_ptr<qtinput::Delivery> deliver(QWidget* target, std::function<void(QWidget*)> input,
                                               std::function<bool()> effect = {}) {
        auto d = qtinput::queue(
            target, std::move(input), [this] { return dlg.ticks.load(); }, std::move(effect));
        // Read after queueing: the input came while this tick or an earlier one was under way.
        before = dlg.ticks.load();
        const auto end = std::chrono::steady_clock::now() + std::chrono::seconds(30);
        while (!d->delivered.load() && dlg.ticks.load() < before + 8 &&
               std::chrono::steady_clock::now() < end)
            std::this_thread::sleep_for(std::chrono::milliseconds(2));
        return d;
    }

    QPushButton* button(int id) {
        return ui::onUi([&] { return controlWidget<QPushButton>(dlg, id); });
    }

    SlowDialog dlg;
    int before = 0;
};

TEST_F(SlowTimerServing, AClickComesBeforeTheNextTickButOne) {
    runTicking([&](QWidget*) {
        for (int i = 1; i <= 3; ++i) {
            SCOPED_TRACE(::testing::Message() << "click " << i);
            auto d = deliver(button(kCountButton), qtinput::click, [&, i] { return dlg.clicks.load() == i; });
            ASSERT_TRUE(d->delivered.load()) << "not delivered while the timer ticked on";
            EXPECT_LE(d->countBefore.load(), before + 1);
            EXPECT_TRUE(d->effect.load()) << "the click reached its handler";
        }
        auto done = deliver(button(ui::IDOK), qtinput::click);
        ASSERT_TRUE(done->delivered.load());
    });
    EXPECT_EQ(dlg.clicks.load(), 3);
}

TEST_F(SlowTimerServing, EscapeEndsTheDialogWithoutAnotherTick) {
    std::shared_ptr<qtinput::Delivery> d;
    const int result = runTicking([&](QWidget* top) {
        d = deliver(top, [](QWidget* w) { qtinput::key(w, Qt::Key_Escape); });
        ASSERT_TRUE(d->delivered.load()) << "not delivered while the timer ticked on";
        EXPECT_LE(d->countBefore.load(), before + 1);
    });
    EXPECT_EQ(result, ui::IDCANCEL);
    if (d) {
        EXPECT_EQ(dlg.ticks.load(), d->countBefore.load()) << "a tick after the dialog ended";
    }
}

TEST_F(SlowTimerServing, TheCloseBoxEndsTheDialogWithoutAnotherTick) {
    std::shared_ptr<qtinput::Delivery> d;
    const int result = runTicking([&](QWidget* top) {
        d = deliver(top, qtinput::closeBox);
        ASSERT_TRUE(d->delivered.load()) << "not delivered while the timer ticked on";
        EXPECT_LE(d->countBefore.load(), before + 1);
    });
    EXPECT_EQ(result, ui::IDCANCEL);
    if (d) {
        EXPECT_EQ(dlg.ticks.load(), d->countBefore.load()) << "a tick after the dialog ended";
    }
}

TEST_F(SlowTimerServing, ARepaintQtAsksForComesBetweenTicks) {
    PaintWatch watch(dlg.ticks);
    runTicking([&](QWidget* top) {
        ui::onUi([&] { top->installEventFilter(&watch); });
        for (int i = 0; i < 3; ++i) {
            SCOPED_TRACE(::testing::Message() << "repaint " << i);
            const int paints = watch.paints.load();
            // As the window system asks after an expose; Qt paints in a round of its own after it.
            auto asked = deliver(top, [](QWidget* w) { w->update(); });
            ASSERT_TRUE(asked->delivered.load()) << "not delivered while the timer ticked on";
            const int from = asked->countBefore.load();
            while (watch.paints.load() == paints && dlg.ticks.load() < from + 8)
                std::this_thread::sleep_for(std::chrono::milliseconds(2));
            ASSERT_GT(watch.paints.load(), paints) << "no paint while the timer ticked on";
            EXPECT_LE(watch.ticksAtLastPaint.load(), from + 1) << "the paint waited for further ticks";
        }
        ui::onUi([&] { top->removeEventFilter(&watch); });
        ASSERT_TRUE(deliver(button(ui::IDOK), qtinput::click)->delivered.load());
    });
}

}  // namespace
