// A dialog whose tick takes longer than its period, as one that waits on a slow device does, on
// Qt's offscreen platform: a click, Escape, the close box and a repaint that Qt asks for, each
// delivered by Qt's own event queue, come before the next tick but one, what a click or Escape
// changed is on the screen when the next tick begins, and nothing ticks once the dialog has
// ended. Counted in ticks, not in time (one run of the dialog a test: the fixture's run ends
// every loop). What a handler shows with updateWindow is on the screen before it goes on to wait.
#include <QImage>
#include <QPushButton>
#include <QScreen>
#include <atomic>
#include <chrono>
#include <functional>
#include <memory>
#include <thread>
#include <utility>

#include "tests/ui/qt/QtFixture.h"
#include "tests/ui/qt/QtInput.h"
#include "ui/Dialog.h"
#include "ui/Template.h"

namespace {

constexpr int kSlowId = 9401;
constexpr int kCountButton = 1001;
constexpr int kStatusText = 1002;
constexpr int kWorkButton = 1003;
// The window's own paint: this colour after an even number of counts and resets, the other after
// an odd one.
constexpr ui::Color kEvenPaint = ui::rgb(30, 60, 200);
constexpr ui::Color kOddPaint = ui::rgb(30, 200, 60);
const QPoint kPaintedSpot(3, 3);  // under no control

void registerTemplate() {
    ui::DialogTemplate t;
    t.id = kSlowId;
    t.caption = "Slow ticks";
    t.cx = 160;
    t.cy = 60;
    t.controls = {
        {kCountButton, ui::ControlKind::PushButton, "Count", {7, 7, 50, 14}, 0, 0},
        {kStatusText, ui::ControlKind::Static, "Ticking", {7, 26, 146, 10}, 0, 0},
        {kWorkButton, ui::ControlKind::PushButton, "Work", {60, 7, 40, 14}, 0, 0},
        {ui::IDOK, ui::ControlKind::PushButton, "OK", {103, 39, 50, 14}, ui::style::DefaultButton, 0},
    };
    ui::registerTemplate(t);
}

// A 20 ms timer whose handler takes 30 ms. Count and, when escapeResets is set, command 2 (as
// the tracker dialogs' RESET) change the status text and the window's own paint.
class SlowDialog : public ui::Dialog {
  public:
    SlowDialog() : ui::Dialog(kSlowId) {
        onCommand(kCountButton, &SlowDialog::OnCount);
        onCommand(ui::IDCANCEL, &SlowDialog::OnCommand2);
        onCommand(kWorkButton, &SlowDialog::OnWork);
        onTimer(&SlowDialog::OnTimer);
        onPaint(&SlowDialog::OnPaint);
    }
    bool OnInitDialog() override {
        ui::Dialog::OnInitDialog();
        setTimer(1, 20);
        return true;
    }
    void OnTimer(int) {
        ticks.fetch_add(1);
        if (repaintEveryTick) invalidate();
        if (std::exchange(changed, false) && atTickAfterAChange) atTickAfterAChange();
        std::this_thread::sleep_for(std::chrono::milliseconds(30));
    }
    void OnCount() {
        ++clicks;
        Show("Counted " + std::to_string(clicks.load()));
    }
    void OnCommand2() {
        if (!escapeResets) {
            OnCancel();
            return;
        }
        ++resets;
        Show("Reset " + std::to_string(resets));
    }
    // As a handler that says what it is about to do and then waits on a device.
    void OnWork() {
        ++clicks;
        Show("Working");
        updateWindow();
        if (whileWorking) whileWorking();
    }
    void Show(const std::string& status) {
        control(kStatusText).setText(status);
        invalidate();
        changed = true;
    }
    void OnPaint() {
        ++paints;
        surface().fill((clicks.load() + resets) % 2 ? kOddPaint : kEvenPaint);
    }

    std::atomic<int> ticks{0};
    std::atomic<int> clicks{0};
    int resets = 0;
    bool escapeResets = false;
    bool repaintEveryTick = false;  // as the data viewer's plots
    int paints = 0;
    bool changed = false;
    std::function<void()> atTickAfterAChange;  // UI thread, as the first tick after Show begins
    std::function<void()> whileWorking;        // UI thread, in OnWork after its updateWindow
};

// What the screen shows of a window's area now (UI thread).
QImage shownNow(QWidget* top, const QRect& area) {
    return top->screen()->grabWindow(top->winId(), area.x(), area.y(), area.width(), area.height()).toImage();
}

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

TEST_F(SlowTimerServing, WhatAClickOrEscapeChangedIsOnScreenWhenTheNextTickBegins) {
    dlg.escapeResets = true;
    runTicking([&](QWidget* top) {
        const QRect text = ui::onUi([&] { return controlWidget<QWidget>(dlg, kStatusText)->geometry(); });
        const QRect spot(kPaintedSpot, QSize(1, 1));
        struct Input {
            const char* what;
            std::function<void()> queue;
            ui::Color paint;
        };
        const Input inputs[] = {
            {"click", [&] { qtinput::queueClick(button(kCountButton)); }, kOddPaint},
            {"Escape", [&] { qtinput::queueKey(top, Qt::Key_Escape); }, kEvenPaint},
            {"second click", [&] { qtinput::queueClick(button(kCountButton)); }, kOddPaint},
        };
        for (const Input& input : inputs) {
            SCOPED_TRACE(input.what);
            // Read on the UI thread as the first tick after the input's change begins.
            struct Reading {
                QImage text, spot;
                std::atomic<bool> seen{false};
            };
            auto reading = std::make_shared<Reading>();
            const QImage textBefore = ui::onUi([&] {
                dlg.atTickAfterAChange = [reading, top, text, spot] {
                    reading->text = shownNow(top, text);
                    reading->spot = shownNow(top, spot);
                    reading->seen = true;
                };
                return shownNow(top, text);
            });
            ui::onUi(input.queue);
            ASSERT_TRUE(waitUntil([&] { return reading->seen.load(); })) << "no tick after the input";
            ui::onUi([&] { dlg.atTickAfterAChange = nullptr; });
            EXPECT_NE(reading->text, textBefore) << "the new text was not on screen when the tick began";
            EXPECT_EQ(reading->spot.pixel(0, 0), qRgb(input.paint.r, input.paint.g, input.paint.b))
                << "the window's repaint was not on screen when the tick began";
        }
        ASSERT_TRUE(deliver(button(ui::IDOK), qtinput::click)->delivered.load());
    });
    EXPECT_EQ(dlg.clicks.load(), 2);
    EXPECT_EQ(dlg.resets, 1);
}

TEST_F(SlowTimerServing, WhatAHandlerShowsWithUpdateWindowIsOnScreenBeforeItGoesOn) {
    runTicking([&](QWidget* top) {
        const QRect text = ui::onUi([&] { return controlWidget<QWidget>(dlg, kStatusText)->geometry(); });
        const QImage textBefore = ui::onUi([&] { return shownNow(top, text); });
        QImage textWhileWorking, spotWhileWorking;
        ui::onUi([&] {
            dlg.whileWorking = [&] {
                textWhileWorking = shownNow(top, text);
                spotWhileWorking = shownNow(top, QRect(kPaintedSpot, QSize(1, 1)));
            };
        });
        auto d = deliver(button(kWorkButton), qtinput::click, [&] { return dlg.clicks.load() == 1; });
        ASSERT_TRUE(d->delivered.load());
        ASSERT_TRUE(waitUntil([&] { return ui::onUi([&] { return !textWhileWorking.isNull(); }); }));
        ui::onUi([&] { dlg.whileWorking = nullptr; });
        EXPECT_NE(textWhileWorking, textBefore) << "the new text was not on screen while the handler worked";
        EXPECT_EQ(spotWhileWorking.pixel(0, 0), qRgb(kOddPaint.r, kOddPaint.g, kOddPaint.b))
            << "the window's paint was not on screen while the handler worked";
        ASSERT_TRUE(deliver(button(ui::IDOK), qtinput::click)->delivered.load());
    });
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

// The tick's repaint is drawn once and put on screen once: Qt's round after the tick, or the
// layer before the next tick, whichever comes first, never both.
TEST_F(SlowTimerServing, AWindowRepaintedAtEveryTickIsDrawnAndShownOnceATick) {
    dlg.repaintEveryTick = true;
    PaintWatch watch(dlg.ticks);
    runTicking([&](QWidget* top) {
        struct Counts {
            int ticks, drawn, shown;
        };
        auto counts = [&] {
            return ui::onUi([&] { return Counts{dlg.ticks.load(), dlg.paints, watch.paints.load()}; });
        };
        ui::onUi([&] { top->installEventFilter(&watch); });
        const Counts from = counts();
        ASSERT_TRUE(waitUntil([&] { return dlg.ticks.load() >= from.ticks + 12; }));
        const Counts to = counts();
        ui::onUi([&] { top->removeEventFilter(&watch); });
        const int ticks = to.ticks - from.ticks;
        EXPECT_NEAR(to.drawn - from.drawn, ticks, 1);
        EXPECT_NEAR(to.shown - from.shown, ticks, 1);
        ASSERT_TRUE(deliver(button(ui::IDOK), qtinput::click)->delivered.load());
    });
}

}  // namespace
