#pragma once
// The main dialog running modally on a headless UI, with a device library that counts its
// closes (and whether the dialog was still open at each).
#include <gtest/gtest.h>

#include <memory>
#include <optional>
#include <vector>

#include "app/shared/StatusLines.h"
#include "res/ResourceIds.h"
#include "res/Templates.h"
#include "shell/DLG_tollbenchDlg.h"
#include "shell/DeviceLibrary.h"
#include "ui/headless/Session.h"

class CountingLibrary : public DeviceLibrary {
  public:
    explicit CountingLibrary(ui::Window& w) : window(w) {}
    void closeAll() override { openAtClose.push_back(window.isCreated()); }
    ui::Window& window;
    std::vector<bool> openAtClose;
};

class MainDialogFixture : public ::testing::Test {
  protected:
    static void SetUpTestSuite() { res::registerAll(); }

    void SetUp() override { ClearStatusLines(true); }
    void TearDown() override { setDeviceLibrary(nullptr); }

    // Builds the dialog (in the chip mode unless told) and runs it modally.
    void open(int appMode = 1) {
        dlg = std::make_unique<DLG_tollbenchDlg>(appMode);
        // The chip page finds no serial port here and says so in a box.
        session.robot().setAutoAnswer(ui::IDOK);
        session.start([this] { result = dlg->doModal(); });
        ASSERT_TRUE(session.robot().waitUntil([this] { return dlg->isCreated(); }));
        session.robot().settle();
    }
    bool ended() {
        return session.robot().waitUntil([this] { return session.finished(); });
    }
    template <class F>
    auto onUi(F&& f) {
        return session.onUi(std::forward<F>(f));
    }
    bool enabled(int id) { return dlg->control(id).isEnabled(); }

    ui::headless::Session session;
    std::unique_ptr<DLG_tollbenchDlg> dlg;
    std::optional<int> result;
};
