// The port service over a full pool: 8 devices push at 180 Hz on one port at 921600 baud (an
// in-process line on a test clock), the rest of the 159 records on other ports. The reader
// services the port and takes each sample; after nothing complete it sleeps 1 ms. CPU per second
// of stream, of the whole loop (core, line and simulated devices) and of the line and devices
// alone (the same stream read away without the core), whose difference is the core's.
#include <benchmark/benchmark.h>
#include <time.h>

#include <memory>

#include "devlib/devcore/devcore_internal.h"
#include "devlib/serutil.h"
#include "devlib/timeutil.h"
#include "platform/clock.h"
#include "sim/stations/stationbus.h"
#include "tests/support/envguard.h"
#include "tests/support/simline.h"

namespace {

constexpr int kPushers = 8;
constexpr double kPeriod = 1.0 / 180;
constexpr int kDataBytes = 18;  // nine sensor words
constexpr int kBaud = 921600;
constexpr double kStreamSeconds = 10.0;

double threadCpu() {
    timespec ts;
    clock_gettime(CLOCK_THREAD_CPUTIME_ID, &ts);
    return static_cast<double>(ts.tv_sec) + static_cast<double>(ts.tv_nsec) * 1e-9;
}

struct Stream {
    Stream() {
        serutilResetForTests();
        devcoreResetForTests();
        platform::installTestClock(0.0);
        timeutilResetForTests();
        timeutilSelectBase(3);
        platform::sleepSeconds(1.0);
        g_devcore.switches.highResTime = 1;
        line = std::make_shared<tbtest::SimLine>(bus, bus.linePeer());
        serutilBindTestLine(0, line);
        ok = devcoreOpenPort(0, kBaud) == 1;
        StationPort* port = &g_devcore.ports[0];
        port->queued = 1;
        for (int i = 0; i < DEVCORE_POOL_RECORDS; ++i) {
            DeviceRecord* r = devcoreAllocDevice();
            const bool pusher = i < kPushers;
            devcoreInitDevice(r, pusher ? port : &g_devcore.ports[1 + i % 31], i % 16, DEVCORE_TYPE_IMU, 0);
            if (!pusher) continue;
            sim::StationDeviceConfig cfg;
            cfg.address = static_cast<uint8_t>(i);
            cfg.baud = kBaud;
            bus.addDevice(cfg);
            sim::StationPush push;
            push.period = kPeriod;
            push.dataBytes = kDataBytes;
            bus.startPushing(i, platform::monotonicSeconds() + i * kPeriod / kPushers, push);
            r->modeWord = 2;
            r->pushed[0].state = READ_WAITING;
            devcoreSetReplyPending(r, static_cast<uint8_t>((i << 4) | 6), kDataBytes, 30.0, timeutilNow());
        }
    }
    ~Stream() {
        serutilResetForTests();
        devcoreResetForTests();
        timeutilResetForTests();
        platform::removeTestClock();
    }

    sim::StationBus bus;
    std::shared_ptr<tbtest::SimLine> line;
    bool ok = false;
};

// Runs a fresh stream for its seconds, calling poll until it reports nothing came (then 1 ms
// of sleep); the thread's CPU seconds, or a negative value when the port did not open.
template <typename Poll>
double streamCpu(Poll poll) {
    Stream s;
    if (!s.ok) return -1;
    const double end = timeutilNow() + kStreamSeconds;
    const double start = threadCpu();
    while (timeutilNow() < end)
        if (!poll()) timeutilSleep(0.001);
    return threadCpu() - start;
}

void BM_DevcoreServicePort8x180Hz(benchmark::State& state) {
    tbtest::EnvGuard noLog("VT_NOLOG", "");
    double cpu = 0;
    long taken = 0;
    for (auto _ : state) {
        const double used = streamCpu([&] {
            const int result = devcoreServicePort(&g_devcore.ports[0]);
            if (result == 1) {
                ++taken;
                for (int i = 0; i < kPushers; ++i) g_devcore.records[i].pushed[0].state = READ_WAITING;
            }
            return result != DEV_PENDING;
        });
        if (used < 0) return state.SkipWithError("port did not open");
        cpu += used;
    }
    const double runs = static_cast<double>(state.iterations());
    state.counters["cpu_per_stream_s"] = cpu / runs / kStreamSeconds;  // the aim: below 0.02
    state.counters["frames_per_s"] = static_cast<double>(taken) / runs / kStreamSeconds;
}

void BM_LineAndDevicesAlone8x180Hz(benchmark::State& state) {
    tbtest::EnvGuard noLog("VT_NOLOG", "");
    double cpu = 0;
    long bytes = 0;
    for (auto _ : state) {
        uint8_t buffer[DEVCORE_BUFFER_SIZE];
        const double used = streamCpu([&] {
            int got = 0;
            serutilRead(0, buffer, sizeof buffer, &got);
            bytes += got;
            return got > 0;
        });
        if (used < 0) return state.SkipWithError("port did not open");
        cpu += used;
    }
    const double runs = static_cast<double>(state.iterations());
    state.counters["cpu_per_stream_s"] = cpu / runs / kStreamSeconds;
    state.counters["bytes_per_s"] = static_cast<double>(bytes) / runs / kStreamSeconds;
}

}  // namespace

BENCHMARK(BM_DevcoreServicePort8x180Hz)->Iterations(3)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_LineAndDevicesAlone8x180Hz)->Iterations(3)->Unit(benchmark::kMillisecond);
