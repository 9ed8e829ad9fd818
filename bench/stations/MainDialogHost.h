#pragma once
// The main dialog in the standard mode on the headless windows, in a fresh working folder (the
// report goes to its Data folder). start() opens it once the stations are in place; it is
// closed at the end if it is still open.
#include <filesystem>
#include <memory>
#include <optional>

#include "res/Templates.h"
#include "shell/DLG_tollbenchDlg.h"
#include "tests/support/tempdir.h"
#include "ui/headless/Session.h"

class MainDialogHost {
  public:
    MainDialogHost() = default;
    ~MainDialogHost() {
        if (dlg && dlg->isCreated() && !session.finished()) {
            session.onUi([this] { dlg->endDialog(ui::IDCANCEL); });
            session.robot().waitUntil([this] { return session.finished(); });
        }
    }
    MainDialogHost(const MainDialogHost&) = delete;
    MainDialogHost& operator=(const MainDialogHost&) = delete;

    void start() {
        res::registerAll();
        dlg = std::make_unique<DLG_tollbenchDlg>(0);
        std::filesystem::create_directories(work.file("Data"));
        cwd.emplace(work.path());
        session.robot().setAutoAnswer(ui::IDOK);
        session.start([this] { dlg->doModal(); });
        session.robot().waitUntil([this] { return dlg->isCreated(); });
        session.robot().settle();
    }

    tbtest::TempDir work;
    std::optional<tbtest::CwdGuard> cwd;
    ui::headless::Session session;
    std::unique_ptr<DLG_tollbenchDlg> dlg;
};
