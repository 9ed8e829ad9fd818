#pragma once
// The technician's input as the display delivers it, for a driver thread: queued in Qt's own event
// queue, it reaches the window only when the window layer lets Qt serve what is waiting. Clicks
// go through the window (press and release at the button, hit-tested as a real pointer's), keys
// to the window's focus; the close box asks the window to close.
#include <QGuiApplication>
#include <QPointer>
#include <QTimer>
#include <QWidget>
#include <QWindow>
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

// A key on the keyboard: it goes to the window that has the keyboard focus, and is lost when
// none has. UI thread.
inline void keyAtTheKeyboard(Qt::Key k) {
    if (QWindow* w = QGuiApplication::focusWindow()) QTest::keyClick(w, k);
}

// A click and a key as the display hands them to Qt: taken in a later round, after the events
// already posted, as Qt takes the window system's events, so what they post (their repaints)
// waits for Qt's next round. UI thread.
inline void queueClick(QWidget* button) {
    QPointer<QWidget> target(button);
    QTimer::singleShot(1, button, [target] {
        if (target) click(target.data());
    });
}

inline void queueKey(QWidget* widget, Qt::Key k) {
    QPointer<QWidget> target(widget);
    QTimer::singleShot(1, widget, [target, k] {
        if (target) key(target.data(), k);
    });
}

}  // namespace qtinput
