// A 256-register block read from a simulated station on a pseudo-terminal, against what the
// exchanges must take at 115200 baud. Each register is one exchange: the send waits until its
// request has left the port, and the reply wait's first look, right after, finds nothing yet (the
// reply's line time is still to come), so it sleeps its 1 ms poll. That sleep is let go by the time
// base's 1 ms timer, at the first tick that finds its deadline within 0.2 ms: an exchange begins on
// the tick that ended the one before, so the request's line time (0.35 ms) carries the poll's
// deadline past the next tick's early window and the exchange takes two whole ticks, the reply's
// line time inside them. Counting only the line time and one 1 ms poll (1.61 ms) leaves that tick
// out; the aim, 1.25 times the target, holds against the ticks.
#include <benchmark/benchmark.h>

#include <algorithm>
#include <cmath>
#include <memory>

#include "devlib/devcore/devcore_internal.h"
#include "devlib/serutil.h"
#include "devlib/timeutil.h"
#include "platform/clock.h"
#include "platform/linepeer.h"
#include "sim/stations/ptystation.h"
#include "tests/support/envguard.h"
#include "tests/support/tempdir.h"

namespace {

constexpr int kRegisters = 256;
constexpr double kRequestLine = 4 * 10.0 / 115200;  // start, address and command, register, check
constexpr double kReplyLine = 3 * 10.0 / 115200;    // echo, value, check
constexpr double kPoll = 0.001;
constexpr double kTick = 0.001;    // the time base's timer
constexpr double kEarly = 0.0002;  // a sleeper is let go this long before its deadline

// One exchange from the tick that ended the one before: the poll's sleep ends on the first tick
// past its deadline less the early release, or at the deadline when that tick comes first.
double exchangeSeconds() {
    const double deadline = kRequestLine + kPoll;
    const double tick = std::ceil((deadline - kEarly) / kTick) * kTick;
    return std::max({tick, deadline, kRequestLine + kReplyLine});
}

void BM_DevcoreGetMemoryBlock256(benchmark::State& state) {
    tbtest::EnvGuard noLog("VT_NOLOG", "");
    tbtest::ComDir ports;
    sim::PtyStation station;
    sim::StationDeviceConfig cfg;
    station.bus().addDevice(cfg);
    ports.addPort(1, station.path());
    serutilResetForTests();
    devcoreResetForTests();
    timeutilSelectBase(3);
    g_devcore.switches.highResTime = 1;
    if (!devcoreOpenPort(0, 115200)) {
        state.SkipWithError(serutilLastError());
        return;
    }
    DeviceRecord* r = devcoreAllocDevice();
    devcoreInitDevice(r, &g_devcore.ports[0], 0, DEVCORE_TYPE_IMU, 0);
    uint8_t block[kRegisters];
    double wall = 0;
    for (auto _ : state) {
        const double start = platform::monotonicSeconds();
        if (devcoreGetMemoryBlock(r, 0, kRegisters, block) != 1) {
            state.SkipWithError(devcoreLastError());
            break;
        }
        wall += platform::monotonicSeconds() - start;
    }
    const double target = kRegisters * exchangeSeconds();
    const double perRead = wall / static_cast<double>(state.iterations());
    state.counters["target_ms"] = target * 1e3;
    state.counters["wall_ms"] = perRead * 1e3;
    state.counters["ratio"] = perRead / target;  // the aim: at most 1.25
    serutilResetForTests();
    devcoreResetForTests();
}

}  // namespace

BENCHMARK(BM_DevcoreGetMemoryBlock256)->Iterations(5)->Unit(benchmark::kMillisecond)->UseRealTime();
