// A button board whose kind of sample never changes, on a simulated IMU station on a
// pseudo-terminal: ReadBoard, called tick after tick, waits out its 1.5 s reading the board. The
// CPU of the waiting thread and of the whole process (simulated station and the library's timer
// thread included) against the wall time of the wait (the aim: at most 0.1).
#include <benchmark/benchmark.h>
#include <sys/resource.h>
#include <time.h>

#include <chrono>
#include <memory>

#include "bench/stations/trackertests/TrackerStation.h"
#include "sim/stations/handheld.h"
#include "stations/trackertests/DLG_ExtButtonBoard.h"
#include "tests/support/envguard.h"

namespace {

double threadCpu() {
    timespec ts;
    clock_gettime(CLOCK_THREAD_CPUTIME_ID, &ts);
    return static_cast<double>(ts.tv_sec) + static_cast<double>(ts.tv_nsec) * 1e-9;
}

double processCpu() {
    rusage u{};
    getrusage(RUSAGE_SELF, &u);
    auto s = [](const timeval& t) {
        return static_cast<double>(t.tv_sec) + static_cast<double>(t.tv_usec) * 1e-6;
    };
    return s(u.ru_utime) + s(u.ru_stime);
}

void BM_ButtonBoardWaitingForAKindThatNeverComes(benchmark::State& state) {
    tbtest::EnvGuard noLog("VT_NOLOG", "");
    auto inputs = std::make_shared<sim::HandheldInputs>();
    inputs->setStuckKind(0);
    double wall = 0, thread = 0, process = 0;
    bool failedInTime = true;
    {
        TrackerStation station;
        station.bus().addDevice(sim::handheldImuDevice(0, 55, inputs));
        if (!station.open(true)) return state.SkipWithError("the station was not found");
        const TrackerTestDevices& devices = station.devices();
        for (auto _ : state) {
            DLG_ExtButtonBoard board(devices);
            const auto t0 = std::chrono::steady_clock::now();
            const double c0 = threadCpu(), p0 = processCpu();
            DLG_ExtButtonBoard::BoardRead read;
            while ((read = board.ReadBoard()) == DLG_ExtButtonBoard::BoardRead::Waiting) {
            }
            thread += threadCpu() - c0;
            process += processCpu() - p0;
            const double waited =
                std::chrono::duration<double>(std::chrono::steady_clock::now() - t0).count();
            wall += waited;
            failedInTime = failedInTime && read == DLG_ExtButtonBoard::BoardRead::Failed &&
                           waited >= DLG_ExtButtonBoard::kOtherKindSeconds;
        }
    }
    if (!failedInTime) return state.SkipWithError("the wait ended early: a read failed or the kind changed");
    state.counters["wait_s"] = wall / static_cast<double>(state.iterations());
    state.counters["thread_cpu_to_wall"] = thread / wall;    // aim <= 0.1
    state.counters["process_cpu_to_wall"] = process / wall;  // aim <= 0.1
    state.counters["board_reads_per_s"] = static_cast<double>(inputs->samples()) / wall;
}
BENCHMARK(BM_ButtonBoardWaitingForAKindThatNeverComes)
    ->Iterations(4)
    ->Unit(benchmark::kSecond)
    ->UseRealTime();

}  // namespace
