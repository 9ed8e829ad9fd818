// The utilities page in the standard-mode main dialog over simulated stations on
// pseudo-terminals. The hub tests with a hub and two trackers at 115200 baud, from the button to
// the end message, against their own search's time plus six passes 1.5 s apart (counter
// "ratio"); one tick of the wireless test over four links, the share of its 500 ms period the
// user-interface thread is held (counter "share").
#include <benchmark/benchmark.h>

#include <algorithm>

#include "app/shared/AppGlobals.h"
#include "bench/stations/MainDialogHost.h"
#include "devlib/devcore/devcore.h"
#include "platform/clock.h"
#include "res/ResourceIds.h"
#include "stations/utilities/TAB_BLANK.h"
#include "tests/support/envguard.h"
#include "tests/support/stationbench.h"

namespace {

constexpr double kPassPeriod = 1.5;
constexpr int kPasses = 6;  // five of device work and the one that ends the tests
constexpr double kWirelessPeriod = 0.5;

struct MainDialog {
    explicit MainDialog(tbtest::StationBench&) { main.start(); }
    bool pageTimer() {
        return main.session.onUi([this] { return main.dlg->m_blankPage.hasTimer(1); });
    }

    tbtest::EnvGuard noLog{"VT_NOLOG", "1"};
    MainDialogHost main;
};

void BM_HubTestsTwoTrackers(benchmark::State& state) {
    tbtest::StationBench bench;
    bench.addHubStation(
        1, 9, {tbtest::StationBench::imuImage(12, 41001), tbtest::StationBench::imuImage(12, 52002)});
    MainDialog m(bench);
    double open = 0, total = 0;
    for (auto _ : state) {
        const double start = platform::monotonicSeconds();
        m.main.session.robot().click(m.main.dlg->m_blankPage, IDC_UT_DESK_LINE_TESTS);
        m.main.session.robot().waitUntil([&] { return m.pageTimer(); }, std::chrono::milliseconds(60000));
        open = platform::monotonicSeconds() - start;
        m.main.session.robot().waitUntil([&] { return !m.pageTimer(); }, std::chrono::milliseconds(60000));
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
    m.main.session.robot().click(m.main.dlg->m_blankPage, IDC_UT_WIRELESS_SIGNAL_LOSS);
    double worst = 0;
    for (auto _ : state) {
        const double held = m.main.session.onUi([&] {
            const double start = platform::monotonicSeconds();
            m.main.dlg->m_blankPage.OnTimer(1);
            return platform::monotonicSeconds() - start;
        });
        worst = std::max(worst, held);
        state.SetIterationTime(held);
    }
    state.counters["share"] = worst / kWirelessPeriod;
}
BENCHMARK(BM_WirelessTickFourLinks)->UseManualTime()->Iterations(20)->Unit(benchmark::kMillisecond);

}  // namespace
