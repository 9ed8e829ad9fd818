#pragma once
// The main dialog in the standard mode on the headless windows, connected through a real search
// to the station bench's IMU (type 62 on COM1, a still IMU pushing at about 180 Hz in its test
// mode), on its IMU page; the working folder (the report goes there) is a fresh one.
#include <chrono>
#include <filesystem>
#include <memory>
#include <optional>
#include <string>

#include "app/shared/AppGlobals.h"
#include "res/ResourceIds.h"
#include "res/Templates.h"
#include "shell/DLG_tollbenchDlg.h"
#include "stations/connection/DLG_DeviceSelection.h"
#include "tests/support/stationbench.h"
#include "tests/support/tempdir.h"
#include "ui/headless/Session.h"

class ConnectedImu {
  public:
    ConnectedImu() {
        res::registerAll();
        bench.addImu(1, 62, tbtest::StationBench::imuImage(12, 1234));
        dlg = std::make_unique<DLG_tollbenchDlg>(0);
        std::filesystem::create_directories(work.file("Data"));
        cwd.emplace(work.path());
        session.robot().setAutoAnswer(ui::IDOK);
        session.start([this] { dlg->doModal(); });
        session.robot().waitUntil([this] { return dlg->isCreated(); });
        session.robot().settle();
        g_sxSlowMode = true;  // the search's wider reply windows
        session.robot().click(*dlg, IDC_CONNECT);
        DLG_DeviceSelection* chooser = nullptr;
        session.robot().waitUntil(
            [&] {
                chooser = session.onUi([&] {
                    return dynamic_cast<DLG_DeviceSelection*>(session.context().innermostModalWindow());
                });
                return chooser != nullptr;
            },
            std::chrono::milliseconds(30000));
        if (!chooser) return;
        session.robot().settle();
        session.robot().click(*chooser, ui::IDOK);
        session.robot().settle();
        connected = session.onUi([&] { return dlg->m_pageArea.activePage() == &dlg->m_imuPage; });
    }
    ~ConnectedImu() {
        if (dlg->isCreated() && !session.finished()) {
            session.onUi([this] { dlg->endDialog(ui::IDCANCEL); });
            session.robot().waitUntil([this] { return session.finished(); });
        }
    }

    std::string line(int i) {
        return session.onUi([&] { return dlg->m_statusText[i]; });
    }
    std::string report() { return work.read("Data/SelfTestReport.txt"); }

    tbtest::StationBench bench;
    tbtest::TempDir work;
    std::optional<tbtest::CwdGuard> cwd;
    ui::headless::Session session;
    std::unique_ptr<DLG_tollbenchDlg> dlg;
    bool connected = false;
};
