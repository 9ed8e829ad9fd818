#pragma once
// The live windows on Qt's offscreen platform: the test's main thread is the UI thread (Qt's
// widgets want the thread that made the application); a driver thread plays the technician.
#include <gtest/gtest.h>

#include <QApplication>
#include <QImage>
#include <QWidget>
#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <functional>
#include <thread>

#include "res/Templates.h"
#include "ui/Context.h"
#include "ui/qt/QtBackend.h"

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

    std::unique_ptr<ui::qt::QtBackend> backend;
    std::unique_ptr<ui::Context> context;
};
