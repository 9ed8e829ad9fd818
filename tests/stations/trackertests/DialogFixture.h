#pragma once
// One tracker test dialog run modally on the headless backend over stand-in tables, with the
// application's globals and the library's time base clean at both ends. The dialog's own timer
// is stopped once it is open, so each test feeds its ticks one by one.
#include <gtest/gtest.h>

#include <memory>

#include "app/shared/AppGlobals.h"
#include "app/shared/TestSettings.h"
#include "devlib/timeutil.h"
#include "res/Templates.h"
#include "tests/stations/trackertests/FakeTables.h"
#include "ui/headless/Session.h"

namespace trktest {

template <class Dlg>
class DialogFixture : public ::testing::Test {
  protected:
    DialogFixture() {
        res::registerAll();
        ResetAppGlobalsForTests();
        ResetTestSettingsForTests();
        timeutilResetForTests();
        timeutilSelectBase(1);
        fake().reset();
    }
    ~DialogFixture() override {
        session.reset();
        dlg.reset();
        ResetAppGlobalsForTests();
        ResetTestSettingsForTests();
        timeutilResetForTests();
    }

    // Runs the dialog; keepTimer leaves its own timer running.
    void open(const TrackerTestDevices& devices, bool keepTimer = false) {
        dlg = std::make_unique<Dlg>(devices);
        session = std::make_unique<ui::headless::Session>();
        robot().setAutoAnswer(ui::IDOK);
        session->start([this] { dlg->doModal(); });
        ASSERT_TRUE(robot().waitUntil([this] { return dlg->isCreated(); }));
        robot().settle();
        if (!keepTimer) session->onUi([this] { dlg->killTimer(1); });
    }
    // One timer tick, on the UI thread.
    void tick(int n = 1) {
        for (int i = 0; i < n; ++i) session->onUi([this] { dlg->OnTimer(1); });
        robot().settle();
    }
    bool checked(int id) {
        return session->onUi([&] { return dlg->control(id).check() == 1; });
    }
    std::string text(int id) {
        return session->onUi([&] { return dlg->control(id).text(); });
    }
    ui::Color textColor(int id) {
        return session->onUi([&] { return dlg->controlColors(&dlg->control(id)).textColor; });
    }
    bool ended() {
        return robot().waitUntil([this] { return session->finished(); });
    }
    ui::headless::Robot& robot() { return session->robot(); }

    FakeTables tables;
    std::unique_ptr<Dlg> dlg;
    std::unique_ptr<ui::headless::Session> session;
};

}  // namespace trktest
