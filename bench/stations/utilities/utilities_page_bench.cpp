// The utilities page in the standard-mode main dialog over simulated stations on
// pseudo-terminals. The hub tests with a hub and two trackers at 115200 baud, from the button to
// the end message, against their own search's time plus six passes 1.5 s apart (counter
// "ratio"); one tick of the wireless test over four links, the share of its 500 ms period the
// user-interface thread is held (counter "share").
#include <benchmark/benchmark.h>

#include <filesystem>
#include <memory>
#include <optional>

#include "app/shared/AppGlobals.h"
#include "devlib/devcore/devcore.h"
#include "platform/clock.h"
#include "res/ResourceIds.h"
#include "res/Templates.h"
#include "shell/DLG_tollbenchDlg.h"
#include "stations/utilities/TAB_BLANK.h"
#include "tests/support/envguard.h"
#include "tests/support/stationbench.h"
#include "tests/support/tempdir.h"
#include "ui/headless/Session.h"

namespace {

constexpr double kPassPeriod = 1.5;
constexpr int kPasses = 6;  // five of device work and the one that ends the tests
constexpr double kWirelessPeriod = 0.5;

struct MainDialog {
    explicit MainDialog(tbtest::StationBench&) {
        res::registerAll();
        dlg = std::make_unique<DLG_tollbenchDlg>(0);
        std::filesystem::create_directories(work.file("Data"));
        cwd.emplace(work.path());
        session.robot().setAutoAnswer(ui::IDOK);
        session.start([this] { dlg->doModal(); });
        session.robot().waitUntil([this] { return dlg->isCreated(); });
        session.robot().settle();
    }
    ~MainDialog() {
        session.onUi([this] { dlg->endDialog(ui::IDCANCEL); });
        session.robot().waitUntil([this] { return session.finished(); });
    }
    bool pageTimer() {
        return session.onUi([this] { return dlg->m_blankPage.hasTimer(1); });
    }

    tbtest::EnvGuard noLog{"VT_NOLOG", "1"};
    tbtest::TempDir work;
    std::optional<tbtest::CwdGuard> cwd;
    ui::headless::Session session;
    std::unique_ptr<DLG_tollbenchDlg> dlg;
};

void BM_HubTestsTwoTrackers(benchmark::State& state) {
    tbtest::StationBench bench;
    bench.addHubStation(
        1, 9, {tbtest::StationBench::imuImage(12, 41001), tbtest::StationBench::imuImage(12, 52002)});
    MainDialog m(bench);
    double open = 0, total = 0;
    for (auto _ : state) {
        const double start = platform::monotonicSeconds();
        m.session.robot().click(m.dlg->m_blankPage, IDC_UT_DESK_LINE_TESTS);
        m.session.robot().waitUntil([&] { return m.pageTimer(); }, std::chrono::milliseconds(60000));
        open = platform::monotonicSeconds() - start;
        m.session.robot().waitUntil([&] { return !m.pageTimer(); }, std::chrono::milliseconds(60000));
        total = platform::monotonicSeconds() - start;
        state.SetIterationTime(total);
    }
    state.counters["open_s"] = open;
    state.counters["ratio"] = total / (open + kPasses * kPassPeriod);
}
BENCHMARK(BM_HubTestsTwoTrackers)->UseManualTime()->Iterations(1)->Unit(benchmark::kSecond);

void BM_WirelessTickFourLinks(benchmark::State& state) {
    tbtest::StationBench bench;
    bench.addReceiverStation(1, 128, 4);
    MainDialog m(bench);
    m.session.robot().click(m.dlg->m_blankPage, IDC_UT_WIRELESS_SIGNAL_LOSS);
    double worst = 0;
    for (auto _ : state) {
        const double held = m.session.onUi([&] {
            const double start = platform::monotonicSeconds();
            m.dlg->m_blankPage.OnTimer(1);
            return platform::monotonicSeconds() - start;
        });
        worst = std::max(worst, held);
        state.SetIterationTime(held);
    }
    state.counters["share"] = worst / kWirelessPeriod;
}
BENCHMARK(BM_WirelessTickFourLinks)->UseManualTime()->Iterations(20)->Unit(benchmark::kMillisecond);

}  // namespace
