// A self-test run of the IMU page at 180 Hz, from the button to the main dialog's result, against
// what it must take: the sampling time, the first sample's 50 ms settle and the one 200 ms tick
// that shows the result (target: within 1.25 times that). The report at level 2 writes a line
// "..IMU CHECK" per judged sample; at least 0.8 of the 2 s / 50 ms samples are to be judged.
#include <benchmark/benchmark.h>

#include <chrono>

#include "app/shared/TestSettings.h"
#include "bench/stations/ConnectedImu.h"

namespace {

constexpr double kSettle = 0.05, kTick = 0.2;

int count(const std::string& text, const std::string& part) {
    int n = 0;
    for (size_t at = text.find(part); at != std::string::npos; at = text.find(part, at + 1)) ++n;
    return n;
}

void BM_SelfTestRunButtonToResult(benchmark::State& state) {
    ConnectedImu imu;
    if (!imu.connected) {
        state.SkipWithError("the search did not find the IMU");
        return;
    }
    g_imuTestDuration = 2;
    g_reportEnabled = 2;
    const double expected = g_imuTestDuration.load() + kSettle + kTick;
    double total = 0;
    int runs = 0, judged = 0;
    for (auto _ : state) {
        const auto begin = std::chrono::steady_clock::now();
        imu.main.session.robot().click(imu.main.dlg->m_imuPage, IDC_STATION_SELF_TESTS);
        imu.main.session.robot().waitUntil([&] { return imu.line(3).rfind("FINAL RESULT", 0) == 0; },
                                           std::chrono::milliseconds(20000));
        const double seconds =
            std::chrono::duration<double>(std::chrono::steady_clock::now() - begin).count();
        state.SetIterationTime(seconds);
        if (imu.line(3) != "FINAL RESULT: TESTS PASSED") state.SkipWithError(imu.line(3).c_str());
        total += seconds;
        judged += count(imu.report(), "..IMU CHECK");
        ++runs;
        // The page gives its buttons back half a second after the run's end.
        imu.main.session.robot().waitUntil([&] {
            return imu.main.session.onUi([&] { return imu.main.dlg->m_imuPage.m_statusText; }) ==
                   "[ SYSTEM IS IDLE ]";
        });
        imu.main.session.robot().settle();
    }
    state.counters["expected_s"] = expected;
    state.counters["ratio"] = total / runs / expected;
    state.counters["judged"] = static_cast<double>(judged) / runs;
    state.counters["judged_share"] =
        judged / static_cast<double>(runs) / (g_imuTestDuration.load() / kSettle);
}
BENCHMARK(BM_SelfTestRunButtonToResult)->UseManualTime()->Unit(benchmark::kMillisecond)->Iterations(5);

}  // namespace
