// The latency test over a simulated IMU station on a pseudo-terminal that holds each reply back
// 5 ms: the dialog runs on its own 50 ms timer for 10 s. The average it shows, against the delay
// plus the line time of the command's 4 bytes at 115200 (the aim: at most 1.25x), and the ticks
// it managed per second (the aim: at least 0.9 of 20).
#include <benchmark/benchmark.h>

#include <chrono>
#include <cstdlib>
#include <memory>
#include <thread>

#include "bench/stations/trackertests/TrackerStation.h"
#include "res/ResourceIds.h"
#include "res/Templates.h"
#include "sim/stations/personalities.h"
#include "stations/trackertests/DLG_Latency.h"
#include "tests/support/envguard.h"
#include "ui/headless/Session.h"

namespace {

constexpr double kDelaySeconds = 0.005;
constexpr double kLineSeconds = 4 * 10 / 115200.0;
constexpr double kRunSeconds = 10.0;
constexpr double kTicksPerSecond = 1000.0 / DLG_Latency::kTimerMs;

struct LatencyRun {
    double averageUs = 0;
    double ticksPerSecond = 0;
    bool ok = false;
};

LatencyRun runOnce() {
    LatencyRun run;
    TrackerStation station;
    station.bus().addDevice(sim::imuDevice(0, sim::imuStationDescriptor(0)));
    station.bus().updateFaults(0, [](sim::StationFaults& f) { f.replyDelayUs = kDelaySeconds * 1e6; });
    if (station.open()) {
        DLG_Latency dlg(station.devices());
        ui::headless::Session session;
        session.start([&] { dlg.doModal(); });
        session.robot().waitUntil([&] { return dlg.isCreated(); });
        auto ticks = [&] {
            return session.onUi([&] { return dlg.stats().counter() + (dlg.stats().full() ? 100 : 0); });
        };
        const int first = ticks();
        const auto t0 = std::chrono::steady_clock::now();
        std::this_thread::sleep_for(std::chrono::duration<double>(kRunSeconds));
        const int last = ticks();
        const double wall = std::chrono::duration<double>(std::chrono::steady_clock::now() - t0).count();
        // Past 100 ticks the counter starts again at 1 and "full" stays set.
        const int done = last >= first ? last - first : last + 100 - first;
        run.ticksPerSecond = done / wall;
        run.averageUs =
            std::atof(session.onUi([&] { return dlg.control(IDC_LT_IMU_FIRST + 2).text(); }).c_str());
        run.ok = session.onUi([&] { return dlg.control(IDC_LT_IMU_FIRST + 4).text(); }) == "0";
        session.robot().pressEscape(dlg);
        session.robot().waitUntil([&] { return session.finished(); });
    }
    return run;
}

void BM_LatencyAt5msReplyDelay(benchmark::State& state) {
    res::registerAll();
    tbtest::EnvGuard noLog("VT_NOLOG", "");
    double average = 0, rate = 0;
    for (auto _ : state) {
        const LatencyRun run = runOnce();
        if (!run.ok) return state.SkipWithError("the IMU was not found or a command failed");
        average += run.averageUs;
        rate += run.ticksPerSecond;
    }
    const double runs = static_cast<double>(state.iterations());
    state.counters["average_us"] = average / runs;
    state.counters["average_to_bound"] =
        average / runs / ((kDelaySeconds + kLineSeconds) * 1e6);  // aim <= 1.25
    state.counters["ticks_per_s"] = rate / runs;
    state.counters["ticks_to_timer"] = rate / runs / kTicksPerSecond;  // aim >= 0.9
}
BENCHMARK(BM_LatencyAt5msReplyDelay)->Iterations(1)->Unit(benchmark::kSecond)->UseRealTime();

}  // namespace
