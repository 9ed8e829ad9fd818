#pragma once
// A tracker test dialog on Qt's offscreen platform while each tick takes its whole period or more,
// driven as the technician does: input and repaints go through Qt's own event queue, each counted
// against the dialog's ticks (not against time). The dialog ends with no tick after the input
// that ended it.
#include <QAbstractButton>
#include <functional>
#include <memory>

#include "app/shared/AppGlobals.h"
#include "app/shared/TestSettings.h"
#include "devlib/timeutil.h"
#include "tests/stations/trackertests/FakeTables.h"
#include "tests/ui/qt/QtFixture.h"
#include "tests/ui/qt/QtInput.h"

namespace trkqt {

using namespace std::chrono_literals;
using trktest::fake;
using trktest::FakeStation;

constexpr auto kSlowBy = 60ms;

// Notes the dialog's ticks at each paint of its window's own widget (UI thread).
struct PaintWatch : QObject {
    explicit PaintWatch(std::function<int()> ticks) : ticks_(std::move(ticks)) {}
    bool eventFilter(QObject*, QEvent* e) override {
        if (e->type() == QEvent::Paint) {
            ++paints;
            ticksAtLastPaint.store(ticks_());
        }
        return false;
    }
    std::atomic<int> paints{0};
    std::atomic<int> ticksAtLastPaint{-1};

  private:
    std::function<int()> ticks_;
};

class SlowDevicesServing : public QtFixture {
  protected:
    void SetUp() override {
        QtFixture::SetUp();
        ResetAppGlobalsForTests();
        ResetTestSettingsForTests();
        timeutilResetForTests();
        timeutilSelectBase(1);
        fake().reset();
        {
            std::lock_guard g(fake().lock);
            fake().readDelay = kSlowBy;
        }
        g_connectionState = 2;
    }
    void TearDown() override {
        QtFixture::TearDown();
        fake().reset();
        ResetAppGlobalsForTests();
        ResetTestSettingsForTests();
        timeutilResetForTests();
    }

    // Runs the dialog; ticks counts its ticks on the UI thread. The driver gets the dialog's
    // widget once it has ticked twice, and checks the dialog ended with no tick after the input
    // that ended it.
    void runTicking(ui::Dialog& dlg, std::function<int()> count,
                    const std::function<void(QWidget*)>& driver) {
        ticks = std::move(count);
        ended.reset();
        int ticksAtEnd = -1;
        run(
            [&] {
                dlg.doModal();
                ticksAtEnd = ticks();
            },
            [&] {
                QWidget* top = nullptr;
                ASSERT_TRUE(waitUntil([&] { return dlg.isCreated() && (top = backend->widgetOf(dlg)); }));
                ASSERT_TRUE(waitUntil([&] { return ticks() >= 2; })) << "the dialog does not tick";
                driver(top);
            });
        if (ended) {
            EXPECT_EQ(ticksAtEnd, ended->countBefore.load()) << "a tick after the dialog ended";
        }
    }

    // Queues the input and waits until Qt delivered it, or until eight more ticks have gone by.
    // The input came while the tick counted in before, or an earlier one, was under way.
    std::shared_ptr<qtinput::Delivery> deliver(QWidget* target, std::function<void(QWidget*)> input,
                                               std::function<bool()> effect = {}) {
        auto d = qtinput::queue(target, std::move(input), ticks, std::move(effect));
        before = ui::onUi(ticks);
        while (!d->delivered.load() && ui::onUi(ticks) < before + 8) std::this_thread::sleep_for(2ms);
        return d;
    }
    void expectServedBetweenTicks(const qtinput::Delivery& d, const char* what) {
        ASSERT_TRUE(d.delivered.load()) << what << " not delivered while the timer ticked on";
        EXPECT_LE(d.countBefore.load(), before + 1) << what << " waited for further ticks";
        EXPECT_TRUE(d.effect.load()) << what << " did not do its part";
    }

    QWidget* button(const ui::Window& w, int id) {
        return ui::onUi([&]() -> QWidget* { return controlWidget<QAbstractButton>(w, id); });
    }
    void pressEscape(QWidget* top, std::function<bool()> reset) {
        auto d = deliver(
            top, [](QWidget* w) { qtinput::key(w, Qt::Key_Escape); }, std::move(reset));
        expectServedBetweenTicks(*d, "Escape");
    }
    void clickToEnd(const ui::Window& w, int id) {
        ended = deliver(button(w, id), qtinput::click);
        expectServedBetweenTicks(*ended, "DONE");
    }
    // A repaint the window system asks for (after an expose) is painted within a tick.
    void expectRepaintBetweenTicks(QWidget* top) {
        // Made, watching and gone on the UI thread, whose objects it filters.
        std::unique_ptr<PaintWatch> watch = ui::onUi([&] {
            auto w = std::make_unique<PaintWatch>(ticks);
            top->installEventFilter(w.get());
            return w;
        });
        auto asked = deliver(top, [](QWidget* w) { w->update(); });
        expectServedBetweenTicks(*asked, "the repaint request");
        const int from = asked->countBefore.load();
        while (watch->paints.load() == 0 && ui::onUi(ticks) < from + 8) std::this_thread::sleep_for(2ms);
        const int paints = watch->paints.load(), ticksAtPaint = watch->ticksAtLastPaint.load();
        ui::onUi([&] { watch.reset(); });
        ASSERT_GT(paints, 0) << "no paint while the timer ticked on";
        EXPECT_LE(ticksAtPaint, from + 1) << "the paint waited for further ticks";
    }

    static int faked(int trktest::FakeStation::*counter) {
        std::lock_guard g(fake().lock);
        return fake().*counter;
    }

    trktest::FakeTables tables;
    std::function<int()> ticks;
    int before = 0;
    std::shared_ptr<qtinput::Delivery> ended;
};

}  // namespace trkqt
