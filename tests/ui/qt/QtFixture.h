#pragma once
// The live windows on Qt's offscreen platform: the test's main thread is the UI thread (Qt's
// widgets want the thread that made the application); a driver thread plays the technician.
#include <gtest/gtest.h>

#include <QAbstractButton>
#include <QApplication>
#include <QGuiApplication>
#include <QImage>
#include <QKeyEvent>
#include <QMessageBox>
#include <QPointer>
#include <QScreen>
#include <QWidget>
#include <QWindow>
#include <atomic>
#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <functional>
#include <memory>
#include <set>
#include <thread>
#include <utility>

#include "res/Templates.h"
#include "tests/support/tempdir.h"
#include "tests/ui/qt/QtInput.h"
#include "ui/Context.h"
#include "ui/qt/QtBackend.h"

// Tells once that the window it watches became the active one.
class ActivationSeen : public QObject {
  public:
    ActivationSeen(QObject* window, std::shared_ptr<std::atomic<bool>> seen)
        : QObject(window), seen_(std::move(seen)) {}
    bool eventFilter(QObject*, QEvent* e) override {
        if (e->type() == QEvent::WindowActivate && !seen_->exchange(true)) deleteLater();
        return false;
    }

  private:
    std::shared_ptr<std::atomic<bool>> seen_;
};

class QtFixture : public ::testing::Test {
  protected:
    static void SetUpTestSuite() {
        ::setenv("QT_QPA_PLATFORM", "offscreen", 1);
        static int argc = 1;
        static char name[] = "qt_test";
        static char* argv[] = {name, nullptr};
        // Never destroyed: Qt's own globals may be gone by the time statics are torn down.
        static QApplication* app = new QApplication(argc, argv);
        (void)app;
        res::registerAll();
    }

    void SetUp() override {
        // Run alone or under ctest, no test here reaches the machine's own serial ports.
        ports = std::make_unique<tbtest::ComDir>();
        backend = std::make_unique<ui::qt::QtBackend>();
        context = std::make_unique<ui::Context>(*backend);
        ui::installContext(context.get());
    }
    void TearDown() override {
        context->joinWorkers();
        ui::installContext(nullptr);
        context.reset();
        backend.reset();
        QCoreApplication::processEvents();
        ports.reset();
    }

    // Runs body (typically a doModal) on the UI thread while driver runs on a thread of its own;
    // the UI's loops end when the driver returns.
    void run(const std::function<void()>& body, const std::function<void()>& driver) {
        std::thread t([&] {
            driver();
            context->requestQuit();
        });
        body();
        ui::joinServing(t);
    }

    // Waits (bounded, generously) until cond holds on the UI thread.
    bool waitUntil(const std::function<bool()>& cond, std::chrono::seconds limit = std::chrono::seconds(30)) {
        auto end = std::chrono::steady_clock::now() + limit;
        while (std::chrono::steady_clock::now() < end) {
            if (ui::onUi([&] { return cond(); })) return true;
            std::this_thread::sleep_for(std::chrono::milliseconds(20));
        }
        return false;
    }

    // The widget of a window's control (UI thread).
    template <class T = QWidget>
    T* controlWidget(const ui::Window& w, int id) const {
        QWidget* top = backend->widgetOf(w);
        return top ? top->findChild<T*>(QString("control_%1").arg(id)) : nullptr;
    }

    // Clicks a button as the technician would: the click goes through Qt's own event queue, so
    // a handler that opens a dialog runs its loop nested in Qt's, as on screen. Returns once the
    // handler has returned or is inside such a loop.
    void clickButton(const ui::Window& w, int id) {
        QPointer<QAbstractButton> b =
            ui::onUi([&] { return QPointer<QAbstractButton>(controlWidget<QAbstractButton>(w, id)); });
        ASSERT_TRUE(b) << "button " << id;
        auto reached = std::make_shared<std::atomic<bool>>(false);
        QMetaObject::invokeMethod(
            b.data(),
            [b] {
                if (b) b->click();
            },
            Qt::QueuedConnection);
        // Delivered after the click, or inside the loop the click's handler runs.
        QMetaObject::invokeMethod(
            b.data(), [reached] { reached->store(true); }, Qt::QueuedConnection);
        auto end = std::chrono::steady_clock::now() + std::chrono::seconds(30);
        while (!reached->load() && std::chrono::steady_clock::now() < end)
            std::this_thread::sleep_for(std::chrono::milliseconds(5));
        ASSERT_TRUE(reached->load()) << "the click on " << id << " was not delivered";
    }

    // Sends a key to the window's widget, as the keyboard does.
    void pressKey(const ui::Window& w, int key) {
        ui::onUi([&] {
            QWidget* widget = backend->widgetOf(w);
            ASSERT_NE(widget, nullptr);
            QKeyEvent press(QEvent::KeyPress, key, Qt::NoModifier);
            QCoreApplication::sendEvent(widget, &press);
        });
    }

    // The visible message box on screen, or nullptr.
    static QMessageBox* visibleMessageBox() {
        for (QWidget* w : QApplication::topLevelWidgets())
            if (auto* b = qobject_cast<QMessageBox*>(w); b && b->isVisible()) return b;
        return nullptr;
    }

    // Whether the keys go to the widget's window now (UI thread).
    static bool hasTheKeyboard(QWidget* widget) {
        return widget && QGuiApplication::focusWindow() == widget->window()->windowHandle();
    }
    // Waits until the keys go to the window, or to the box on screen.
    bool keyboardIn(const ui::Window& w) {
        return waitUntil([&] { return hasTheKeyboard(backend->widgetOf(w)); }, std::chrono::seconds(5));
    }
    bool keyboardInTheBox() {
        return waitUntil([] { return hasTheKeyboard(visibleMessageBox()); }, std::chrono::seconds(5));
    }

    // The window system makes the window the active one: a click on it, or a window manager that
    // applies an activation asked for earlier (X11 applies a new window's once it is mapped,
    // which may be after the windows shown right after it). Returns once Qt has delivered it.
    bool activatedByTheWindowSystem(const ui::Window& w) {
        auto delivered = std::make_shared<std::atomic<bool>>(false);
        ui::onUi([&] {
            QWidget* widget = backend->widgetOf(w);
            if (!widget) return;
            widget->window()->installEventFilter(new ActivationSeen(widget->window(), delivered));
            widget->window()->windowHandle()->requestActivate();
        });
        return waitUntil([&] { return delivered->load(); }, std::chrono::seconds(5));
    }

    // The box titled title is up with the keyboard, keeps it when the window system activates
    // w under it, and Enter at the keyboard answers it; then the keys go to w again.
    void expectTheBoxKeepsTheKeysUntilEnterAnswersIt(const ui::Window& w, const std::string& title) {
        ASSERT_TRUE(waitUntil([] { return visibleMessageBox() != nullptr; }));
        EXPECT_EQ(ui::onUi([] { return visibleMessageBox()->windowTitle().toStdString(); }), title);
        EXPECT_TRUE(keyboardInTheBox());
        ASSERT_TRUE(activatedByTheWindowSystem(w));
        EXPECT_TRUE(keyboardInTheBox());
        ui::onUi([] { qtinput::keyAtTheKeyboard(Qt::Key_Return); });
        EXPECT_TRUE(waitUntil([] { return visibleMessageBox() == nullptr; }, std::chrono::seconds(5)));
        EXPECT_TRUE(keyboardIn(w));
    }

    // Grabs a window as it is on screen and keeps it under the build folder.
    QImage screenshot(const ui::Window& w, const std::string& fileName) {
        return ui::onUi([&] {
            QWidget* widget = backend->widgetOf(w);
            QImage image = widget ? widget->grab().toImage() : QImage();
            std::filesystem::create_directories(TB_ARTIFACTS_DIR);
            if (!image.isNull())
                image.save(QString::fromStdString(std::string(TB_ARTIFACTS_DIR) + "/" + fileName));
            return image;
        });
    }

    // What the screen shows of a top-level window now: the pixels it was last painted with, where
    // a grab paints it afresh. Kept under the build folder.
    QImage onScreen(const ui::Window& w, const std::string& fileName) {
        return ui::onUi([&] {
            QWidget* widget = backend->widgetOf(w);
            QScreen* screen = widget ? widget->screen() : nullptr;
            QImage image = screen ? screen->grabWindow(widget->winId()).toImage() : QImage();
            std::filesystem::create_directories(TB_ARTIFACTS_DIR);
            if (!image.isNull())
                image.save(QString::fromStdString(std::string(TB_ARTIFACTS_DIR) + "/" + fileName));
            return image;
        });
    }

    // Distinct colours on a coarse grid: a blank or single-colour grab has one or two.
    static size_t colourCount(const QImage& image) {
        std::set<QRgb> colours;
        for (int y = 0; y < image.height(); y += 4)
            for (int x = 0; x < image.width(); x += 4) colours.insert(image.pixel(x, y));
        return colours.size();
    }

    std::unique_ptr<tbtest::ComDir> ports;  // VT_COMDIR: an empty port folder of the test's own
    std::unique_ptr<ui::qt::QtBackend> backend;
    std::unique_ptr<ui::Context> context;
};
