#pragma once
// The main dialog in the standard mode on a headless UI, over a bench of simulated stations,
// with the working folder (where the self-test report goes) a fresh one of the test's own.
#include <gtest/gtest.h>

#include <filesystem>
#include <memory>
#include <optional>
#include <string>

#include "app/connection/StationTables.h"
#include "app/shared/AppGlobals.h"
#include "app/shared/StatusLines.h"
#include "res/ResourceIds.h"
#include "res/Templates.h"
#include "shell/DLG_tollbenchDlg.h"
#include "shell/DeviceLibrary.h"
#include "stations/connection/DLG_DeviceSelection.h"
#include "tests/support/envguard.h"
#include "tests/support/stationbench.h"
#include "tests/support/tempdir.h"
#include "ui/headless/Session.h"

class StandardModeFixture : public ::testing::Test {
  protected:
    static void SetUpTestSuite() { res::registerAll(); }
    void TearDown() override {
        if (dlg && dlg->isCreated() && !session.finished()) {
            session.onUi([this] { dlg->endDialog(ui::IDCANCEL); });
            session.robot().waitUntil([this] { return session.finished(); });
        }
        setDeviceLibrary(nullptr);
    }

    // Builds the dialog in the standard mode and runs it; boxes are answered OK.
    void open() {
        dlg = std::make_unique<DLG_tollbenchDlg>(0);
        // The folders the dialog makes in the program's folder, made where the test works.
        for (const char* folder : {"Data/Images", "Bin"})
            std::filesystem::create_directories(work.file(folder));
        cwd.emplace(work.path());  // after the dialog moved to the program's folder
        session.robot().setAutoAnswer(ui::IDOK);
        session.start([this] { result = dlg->doModal(); });
        ASSERT_TRUE(session.robot().waitUntil([this] { return dlg->isCreated(); }));
        session.robot().settle();
        // The search with the Bluetooth timing: its wider reply windows keep what the scan
        // finds on the pseudo-terminals independent of the machine's load.
        g_sxSlowMode = true;
    }
    template <class F>
    auto onUi(F&& f) -> decltype(f()) {
        return session.onUi(std::forward<F>(f));
    }
    bool enabled(int id) {
        return onUi([&] { return dlg->control(id).isEnabled(); });
    }
    std::string caption(int id) {
        return onUi([&] { return dlg->control(id).text(); });
    }
    std::string line(int i) {
        return onUi([&] { return dlg->m_statusText[i]; });
    }
    std::string statusText() {
        return onUi([&] { return dlg->richEdit(IDC_STATUS_TEXT).text(); });
    }
    int state() {
        return onUi([&] { return dlg->m_operationState; });
    }

    // The dialog of the type once it is the innermost modal window; nullptr when none came.
    template <class D>
    D* modal(std::chrono::milliseconds bound = std::chrono::milliseconds(30000)) {
        D* found = nullptr;
        session.robot().waitUntil(
            [&] {
                found = onUi([&] { return dynamic_cast<D*>(session.context().innermostModalWindow()); });
                return found != nullptr;
            },
            bound);
        if (found) session.robot().settle();
        return found;
    }
    // The station chooser once it is up (a search can take some seconds over the port scan).
    DLG_DeviceSelection* chooser(std::chrono::milliseconds bound = std::chrono::milliseconds(30000)) {
        return modal<DLG_DeviceSelection>(bound);
    }
    std::vector<std::string> chooserRows(DLG_DeviceSelection& c) {
        return onUi([&] {
            std::vector<std::string> rows;
            auto& list = c.combo(IDC_DEVICE_SELECTION_LIST);
            for (int i = 0; i < list.count(); ++i) rows.push_back(list.itemText(i));
            return rows;
        });
    }
    // Chooses the row and presses OK.
    void choose(DLG_DeviceSelection& c, int row) {
        session.robot().select(c, IDC_DEVICE_SELECTION_LIST, row);
        session.robot().click(c, ui::IDOK);
        session.robot().settle();
    }
    // Presses Connect and waits for the search's poll to end it.
    void connectAndWaitForTheEnd() {
        session.robot().click(*dlg, IDC_CONNECT);
        ASSERT_TRUE(
            session.robot().waitUntil([this] { return state() == 1; }, std::chrono::milliseconds(30000)));
        session.robot().settle();
    }
    ui::PropertyPage* activePage() {
        return onUi([&] { return dlg->m_pageArea.activePage(); });
    }

    tbtest::StationBench bench;
    tbtest::TempDir work;
    std::optional<tbtest::CwdGuard> cwd;
    ui::headless::Session session;
    std::unique_ptr<DLG_tollbenchDlg> dlg;
    std::optional<int> result;
};
