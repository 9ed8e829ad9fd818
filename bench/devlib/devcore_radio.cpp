// Radio scans and beacon selection over simulated stations on pseudo-terminals: a scan of
// every free channel of a kind-4096 receiver against the one second of waiting each channel
// costs, and 32 beacon indexes on each of four type-15 hubs on four ports against one hub.
#include <benchmark/benchmark.h>

#include <algorithm>
#include <memory>
#include <numeric>
#include <vector>

#include "devlib/devcore/devcore_internal.h"
#include "devlib/serutil.h"
#include "devlib/timeutil.h"
#include "platform/clock.h"
#include "sim/stations/personalities.h"
#include "sim/stations/ptystation.h"
#include "sim/stations/radiodevice.h"
#include "tests/support/envguard.h"
#include "tests/support/tempdir.h"

namespace {

constexpr double kSleepsPerChannel = 1.0;  // two passes of 0.5 s
constexpr int kFreeChannels4096 = 9;       // the receiver holds one of ten
constexpr int kIndexesPerHub = 32;

// The core as at the start, on the precise time base, with the ports given opened.
bool openPorts(int count) {
    serutilResetForTests();
    devcoreResetForTests();
    timeutilSelectBase(3);
    g_devcore.switches.highResTime = 1;
    devcoreInitClassLists();
    for (int i = 0; i < count; ++i) {
        if (!devcoreOpenPort(i, 115200)) return false;
        devcoreInitDevice(&devcoreBroadcastRecord(i), &g_devcore.ports[i], DEVCORE_BROADCAST_ADDRESS,
                          DEVCORE_TYPE_TRANSMITTER, DEVCORE_LINK_BROADCAST);
    }
    return true;
}

DeviceRecord* recordOn(int portIndex, int address, int type) {
    DeviceRecord* r = devcoreAllocDevice();
    devcoreInitDevice(r, &g_devcore.ports[portIndex], address, type, 0);
    devcoreNameDevice(r);
    return r;
}

void BM_DevcoreScanFreeChannels4096(benchmark::State& state) {
    tbtest::EnvGuard noLog("VT_NOLOG", "");
    tbtest::TempDir work;
    tbtest::CwdGuard cwd(work.path());
    tbtest::ComDir ports;
    sim::PtyStation station;
    station.bus().addDevice(sim::receiverDevice(0, 144, 3));
    ports.addPort(1, station.path());
    if (!openPorts(1)) {
        state.SkipWithError(serutilLastError());
        return;
    }
    DeviceRecord* receiver = recordOn(0, 0, DEVCORE_TYPE_RECEIVER);
    receiver->radio.version = 144;
    receiver->radio.present = 1;
    receiver->radio.channel = 3;
    double wall = 0;
    for (auto _ : state) {
        const double start = platform::monotonicSeconds();
        if (devcoreScanChannels(nullptr, DEVCORE_RADIO_4096, 0) != 1) {
            state.SkipWithError(devcoreLastError());
            break;
        }
        wall += platform::monotonicSeconds() - start;
    }
    const double target = kFreeChannels4096 * kSleepsPerChannel;
    const double perScan = wall / static_cast<double>(state.iterations());
    state.counters["target_s"] = target;
    state.counters["wall_s"] = perScan;
    state.counters["ratio"] = perScan / target;  // the aim: at most 1.25
    serutilResetForTests();
    devcoreResetForTests();
}

// Seconds to select 32 indexes on each of the hubs, one type-15 hub per port. The records carry
// build 0, old firmware: each command waits out the hub's gap after the reply before it.
double selectOnHubs(int hubs) {
    if (!openPorts(hubs)) return -1;
    std::vector<int> ids;
    for (int p = 0; p < hubs; ++p) {
        devcoreAddToClass(&devcoreClass(CLASS_HUBS), recordOn(p, 1, DEVCORE_TYPE_HUB2));
        for (int i = 0; i < kIndexesPerHub; ++i) ids.push_back(1000 * (p + 1) + i);
    }
    // A simulated station notices the host's open only at its next look at the line (every
    // 2 ms), and a frame sent before then times out: one selection first, untimed.
    if (devcoreSetBeaconIds(ids.data(), static_cast<int>(ids.size())) != 1) return -1;
    const double start = platform::monotonicSeconds();
    const int result = devcoreSetBeaconIds(ids.data(), static_cast<int>(ids.size()));
    const double wall = platform::monotonicSeconds() - start;
    return result == 1 ? wall : -1;
}

double median(std::vector<double> values) {
    std::sort(values.begin(), values.end());
    const size_t n = values.size();
    return n % 2 ? values[n / 2] : (values[n / 2 - 1] + values[n / 2]) / 2;
}

void BM_DevcoreBeaconIndexesFourHubs(benchmark::State& state) {
    tbtest::EnvGuard noLog("VT_NOLOG", "");
    tbtest::ComDir ports;
    std::vector<std::unique_ptr<sim::PtyStation>> stations;
    for (int p = 0; p < 4; ++p) {
        stations.push_back(std::make_unique<sim::PtyStation>());
        stations.back()->bus().addDevice(sim::hubDevice(1, DEVCORE_TYPE_HUB2));
        ports.addPort(p + 1, stations.back()->path());
    }
    // Taken in turns, so that a load that comes and goes on the machine falls on both alike.
    std::vector<double> one, four;
    for (auto _ : state) {
        const double a = selectOnHubs(1);
        const double b = selectOnHubs(4);
        if (a < 0 || b < 0) {
            state.SkipWithError(devcoreLastError());
            break;
        }
        one.push_back(a);
        four.push_back(b);
    }
    if (!one.empty()) {
        const double sumOne = std::accumulate(one.begin(), one.end(), 0.0);
        const double sumFour = std::accumulate(four.begin(), four.end(), 0.0);
        const double n = static_cast<double>(one.size());
        state.counters["one_hub_ms"] = sumOne / n * 1e3;
        state.counters["four_hubs_ms"] = sumFour / n * 1e3;
        state.counters["ratio"] = sumFour / sumOne;                   // the aim: at most 1.25
        state.counters["median_ratio"] = median(four) / median(one);  // spikes of load left out
    }
    serutilResetForTests();
    devcoreResetForTests();
}

}  // namespace

BENCHMARK(BM_DevcoreScanFreeChannels4096)->Iterations(1)->Unit(benchmark::kSecond)->UseRealTime();
BENCHMARK(BM_DevcoreBeaconIndexesFourHubs)->Iterations(30)->Unit(benchmark::kMillisecond)->UseRealTime();
