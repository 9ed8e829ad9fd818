#pragma once
// The main dialog in the standard mode on the headless windows, connected through a real search
// to the station bench's IMU (type 62 on COM1, a still IMU pushing at about 180 Hz in its test
// mode), on its IMU page; the working folder (the report goes there) is a fresh one.
#include <chrono>
#include <string>

#include "app/shared/AppGlobals.h"
#include "bench/stations/MainDialogHost.h"
#include "res/ResourceIds.h"
#include "stations/connection/DLG_DeviceSelection.h"
#include "tests/support/stationbench.h"

class ConnectedImu {
  public:
    ConnectedImu() {
        bench.addImu(1, 62, tbtest::StationBench::imuImage(12, 1234));
        main.start();
        auto& session = main.session;
        auto& dlg = main.dlg;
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
    std::string line(int i) {
        return main.session.onUi([&] { return main.dlg->m_statusText[i]; });
    }
    std::string report() { return main.work.read("Data/SelfTestReport.txt"); }

    tbtest::StationBench bench;
    MainDialogHost main;
    bool connected = false;
};
