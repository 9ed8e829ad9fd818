// A 256-register block read from a simulated station on a pseudo-terminal, against what the
// exchanges must take: each request and reply at 115200 baud plus one 1 ms poll.
#include <benchmark/benchmark.h>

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
constexpr double kExchangeLine = (4 + 3) * 10.0 / 115200;  // request and reply bytes
constexpr double kPoll = 0.001;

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
    devcoreInitDevice(0, r, &g_devcore.ports[0], DEVCORE_TYPE_IMU, 0);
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
    const double target = kRegisters * (kExchangeLine + kPoll);
    const double perRead = wall / static_cast<double>(state.iterations());
    state.counters["target_ms"] = target * 1e3;
    state.counters["wall_ms"] = perRead * 1e3;
    state.counters["ratio"] = perRead / target;  // the aim: at most 1.25
    serutilResetForTests();
    devcoreResetForTests();
}

}  // namespace

BENCHMARK(BM_DevcoreGetMemoryBlock256)->Iterations(5)->Unit(benchmark::kMillisecond)->UseRealTime();
