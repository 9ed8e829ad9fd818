// One tick of the static calibration test on the IMU page's timer: how long it holds the
// user-interface thread (a sample of the pushing IMU, the judgement, the main dialog's refresh)
// against its prescribed 50 ms wait before the read (target: within 1.25 times).
#include <benchmark/benchmark.h>

#include <chrono>

#include "bench/stations/ConnectedImu.h"

namespace {

constexpr double kWait = 0.05;

void BM_StaticTestTickHoldsTheUiThread(benchmark::State& state) {
    ConnectedImu imu;
    if (!imu.connected) {
        state.SkipWithError("the search did not find the IMU");
        return;
    }
    imu.main.session.robot().click(imu.main.dlg->m_imuPage, IDC_IMU_STATIC_CALIBRATION);
    imu.main.session.robot().settle();
    double total = 0, longest = 0;
    int ticks = 0;
    for (auto _ : state) {
        // Timed on the user-interface thread itself: the tick's own hold, not the hand-over.
        const double held = imu.main.session.onUi([&] {
            const auto begin = std::chrono::steady_clock::now();
            imu.main.dlg->m_imuPage.OnTimer(1);
            return std::chrono::duration<double>(std::chrono::steady_clock::now() - begin).count();
        });
        state.SetIterationTime(held);
        total += held;
        longest = std::max(longest, held);
        ++ticks;
    }
    if (imu.line(1) != "STATIC CALIBRATION TEST") state.SkipWithError("the test did not show its lines");
    state.counters["ratio"] = total / ticks / kWait;
    state.counters["longest_ratio"] = longest / kWait;
    imu.main.session.robot().click(*imu.main.dlg, IDC_CANCEL_TESTS);
    imu.main.session.robot().waitUntil([&] {
        return imu.main.session.onUi([&] { return imu.main.dlg->m_imuPage.m_statusText; }) ==
               "[ SYSTEM IS IDLE ]";
    });
}
BENCHMARK(BM_StaticTestTickHoldsTheUiThread)->UseManualTime()->Unit(benchmark::kMillisecond)->Iterations(40);

}  // namespace
