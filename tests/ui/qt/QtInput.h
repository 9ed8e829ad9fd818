#pragma once
// The technician's input as the display delivers it, for a driver thread: queued in Qt's own event
// queue, it reaches the window only when the window layer lets Qt serve what is waiting. Clicks
// go through the window (press and release at the button, hit-tested as a real pointer's), keys
// to the window's focus; the close box asks the window to close.
#include <QPointer>
#include <QWidget>
#include <atomic>
#include <functional>
#include <memory>

// QTest's mouse functions on a widget take the window's path only with this set.
#define QTEST_QPA_MOUSE_HANDLING
#include <QTest>

namespace qtinput {

// What became of one queued input: taken on the UI thread as Qt delivered it.
struct Delivery {
    std::atomic<bool> delivered{false};
    std::atomic<int> countBefore{-1};  // the caller's count just before the input
    std::atomic<bool> effect{false};   // the caller's check just after it
};

// Queues input for the widget (skipped once the widget is gone). count and effect run on the UI
// thread around the input.
inline std::shared_ptr<Delivery> queue(QWidget* target, std::function<void(QWidget*)> input,
                                       std::function<int()> count, std::function<bool()> effect = {}) {
    auto d = std::make_shared<Delivery>();
    QPointer<QWidget> widget(target);
    QMetaObject::invokeMethod(
        qApp,
        [=] {
            if (!widget) return;
            d->countBefore.store(count());
            input(widget.data());
            d->effect.store(effect ? effect() : true);
            d->delivered.store(true);
        },
        Qt::QueuedConnection);
    return d;
}

inline void click(QWidget* button) {
    QTest::mouseClick(button, Qt::LeftButton);
}

inline void key(QWidget* widget, Qt::Key k) {
    QTest::keyClick(widget->window()->windowHandle(), k);
}

inline void closeBox(QWidget* widget) {
    widget->window()->close();
}

}  // namespace qtinput
