// How late a precise 1 ms wait ends, over 1000 waits: through the time base's sleep (timer
// thread plus spin) and through the timer thread alone.
#include <benchmark/benchmark.h>

#include <algorithm>
#include <vector>

#include "devlib/hrtimer.h"
#include "devlib/timeutil.h"
#include "platform/clock.h"

namespace {

constexpr int kWaits = 1000;
constexpr double kWait = 0.001;

template <typename Wait>
void measure(benchmark::State& state, Wait wait) {
    timeutilSelectBase(0);
    // Sized before the timing starts, so storing a sample never allocates between two waits. A
    // second iteration would overwrite the first one's samples.
    std::vector<double> late(kWaits);
    for (auto _ : state) {
        for (int i = 0; i < kWaits; ++i) {
            double start = platform::monotonicSeconds();
            wait();
            // A wait that took 1.08 ms is stored as 0.08 ms; one that ended early comes out
            // negative, which min_late_us would show.
            late[i] = platform::monotonicSeconds() - start - kWait;
        }
    }
    std::sort(late.begin(), late.end());
    state.counters["median_late_us"] = late[kWaits / 2] * 1e6;
    // Index 990 of the sorted 1000, so nine samples lie above it.
    state.counters["p99_late_us"] = late[kWaits * 99 / 100] * 1e6;
    state.counters["max_late_us"] = late.back() * 1e6;
    state.counters["min_late_us"] = late.front() * 1e6;
}

void BM_TimeutilSleep1ms(benchmark::State& state) {
    measure(state, [] { timeutilSleep(kWait); });
}

void BM_HrtimerWait1ms(benchmark::State& state) {
    measure(state, [] { hrtimerWait(kWait); });
}

}  // namespace

// One iteration is enough, as it already holds 1000 waits.
BENCHMARK(BM_TimeutilSleep1ms)->Iterations(1)->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK(BM_HrtimerWait1ms)->Iterations(1)->Unit(benchmark::kMillisecond)->UseRealTime();
