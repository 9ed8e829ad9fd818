// IMU acquisition over pseudo-terminals, the real serial path, against simulated IMUs, one on each
// port. Polled: a start and a read to completion, with one IMU on each of four ports against one
// IMU on one port in the same run. Every send waits until its frame has left the port, so the
// four ports' start and read commands go out one after another: four ports cost one port's cycle
// plus the line time of the other three's start and read frames (1.56 ms at 115200; each poll
// then ends on a later tick of the time base), and the ratio is taken against that sum (the aim:
// within 1.25x). Asynchronous push: four ports each carrying 0.8 of their line rate for 10 s,
// read with a 1 ms sleep after each 98 (the aim: no reply missed, the reading thread below 0.2 s
// of CPU per second of stream).
#include <benchmark/benchmark.h>
#include <time.h>

#include <algorithm>
#include <cmath>
#include <memory>
#include <vector>

#include "devlib/devcore/devcore_internal.h"
#include "devlib/osutil.h"
#include "devlib/serutil.h"
#include "devlib/timeutil.h"
#include "platform/linepeer.h"
#include "sim/stations/ptystation.h"
#include "tests/devlib/devcore/acquisitionrig.h"
#include "tests/support/envguard.h"
#include "tests/support/tempdir.h"

namespace {

constexpr int kReplyBytes = 1 + 2 * 11 + 1;  // echo, eleven words, check byte
constexpr double kTickPeriod = 1e-5;
// The start (5) and the read (6) of a direct IMU: start byte, address and command, check byte.
constexpr int kStartAndReadBytes = 3 + 3;

double threadCpu() {
    timespec ts;
    clock_gettime(CLOCK_THREAD_CPUTIME_ID, &ts);
    return static_cast<double>(ts.tv_sec) + static_cast<double>(ts.tv_nsec) * 1e-9;
}

// IMUs at address 0, one on each of the first ports, opened at the speed and set up polled.
class PtyImus {
  public:
    PtyImus(int ports, int baud, const sim::ImuScenario& scenario) {
        dctest::resetLibrary();
        g_devcore.switches.timingMultiplier = 4;
        devcoreInitClassLists();
        for (int i = 0; i < ports; ++i) {
            stations_.push_back(std::make_unique<sim::PtyStation>());
            stations_.back()->bus().addDevice(dctest::acquiringImu(scenario, baud));
            ports_.addPort(i + 1, stations_.back()->path());
            if (devcoreOpenPort(i, baud) != 1) return;
            DeviceRecord* r = devcoreAllocDevice();
            devcoreInitDevice(r, &g_devcore.ports[i], 0, DEVCORE_TYPE_IMU, 0);
            devcoreNameDevice(r);
            if (dctest::setUpImu(r, scenario.readPeriodUnit, kTickPeriod) != 1) return;
        }
        ok_ = true;
    }
    ~PtyImus() {
        devcoreCloseAll();
        serutilResetForTests();
        devcoreResetForTests();
        timeutilResetForTests();
        platform::resetLinePeers();
    }
    PtyImus(const PtyImus&) = delete;
    PtyImus& operator=(const PtyImus&) = delete;

    bool ok() const { return ok_; }
    sim::StationBus& bus(int port) { return stations_[static_cast<size_t>(port)]->bus(); }

  private:
    tbtest::TempDir work_;
    tbtest::CwdGuard cwd_{work_.path()};
    tbtest::ComDir ports_;
    std::vector<std::unique_ptr<sim::PtyStation>> stations_;
    bool ok_ = false;
};

// Seconds per polled cycle (a start, then reads every 0.1 ms until complete) over cycles, or a
// negative value when a cycle fails.
double polledCycleSeconds(int ports, int cycles) {
    PtyImus rig(ports, 115200, {});
    if (!rig.ok()) return -1;
    std::vector<ImuData> out(static_cast<size_t>(ports));
    std::vector<ImuData*> places;
    for (ImuData& d : out) places.push_back(&d);
    const double start = timeutilNow();
    for (int c = 0; c < cycles; ++c) {
        if (devcoreImuStart(nullptr) != 1) return -1;
        int result;
        while ((result = devcoreImuRead(nullptr, places.data())) == DEV_PENDING) timeutilSleep(0.0001);
        if (result != 1) return -1;
    }
    return (timeutilNow() - start) / cycles;
}

void BM_PolledStartAndReadFourPortsAgainstOne(benchmark::State& state) {
    tbtest::EnvGuard noLog("VT_NOLOG", "");
    constexpr int kCycles = 300;
    double one = 0, four = 0;
    for (auto _ : state) {
        const double a = polledCycleSeconds(1, kCycles);
        const double b = polledCycleSeconds(4, kCycles);
        if (a < 0 || b < 0) return state.SkipWithError(devcoreLastError());
        one += a;
        four += b;
    }
    const double runs = static_cast<double>(state.iterations());
    // The three ports whose start and read wait for the ones before them to leave.
    const double queuedSends = 3 * kStartAndReadBytes * 10.0 / 115200;
    state.counters["one_port_ms"] = one / runs * 1e3;
    state.counters["four_ports_ms"] = four / runs * 1e3;
    state.counters["queued_sends_ms"] = queuedSends * 1e3;
    state.counters["ratio"] = four / (one + queuedSends * runs);  // the aim: 1.25 at most
}

void BM_AsynchronousPushFourPortsAtEightTenthsOfTheLine(benchmark::State& state) {
    tbtest::EnvGuard noLog("VT_NOLOG", "");
    constexpr int kPorts = 4;
    constexpr int kBaud = 57600;
    constexpr double kStreamSeconds = 10.0;
    // 0.8 of the line: replies of 24 bytes (240 bits) at 57600 baud are 240 a second at most.
    const double rate = 0.8 * kBaud / (10.0 * kReplyBytes);
    double cpu = 0, missed = 0, unread = 0, received = 0, sent = 0, failures = 0, longest = 0;
    for (auto _ : state) {
        sim::ImuScenario scenario;
        scenario.readPeriodUnit = 1.0 / (rate * 40);  // the read period is 40 units
        scenario.ticksPerSample = static_cast<uint16_t>(1.0 / rate / kTickPeriod + 0.5);
        PtyImus rig(kPorts, kBaud, scenario);
        if (!rig.ok()) return state.SkipWithError("the ports did not open");
        ImuConfig c{};
        c.mode = DEVCORE_MODE_ASYNC_PUSH;
        c.sampleCount = 16;
        c.channelSelect = 0x03FF;
        c.rate = rate;
        if (devcoreImuSetConfig(nullptr, c) != 1 || devcoreImuStart(nullptr) != 1)
            return state.SkipWithError(devcoreLastError());
        std::vector<ImuData> out(kPorts);
        std::vector<ImuData*> places;
        for (ImuData& d : out) places.push_back(&d);
        long taken = 0, gaps = 0;
        std::vector<double> last(kPorts, -1);
        const double end = timeutilNow() + kStreamSeconds;
        const double began = threadCpu();
        double previous = timeutilNow();
        while (timeutilNow() < end) {
            const double now = timeutilNow();
            longest = std::max(longest, now - previous);
            previous = now;
            for (ImuData& d : out) d.itemMask = 0xFFFF;  // not a mask the configuration gives
            const int result = devcoreImuRead(nullptr, places.data());
            if (result == 0) return state.SkipWithError(devcoreLastError());
            if (result == DEV_PENDING) {
                timeutilSleep(0.001);
                continue;
            }
            for (size_t k = 0; k < out.size(); ++k) {
                if (out[k].itemMask == 0xFFFF) continue;
                ++taken;
                // A time stamp more than a period on from the last one: replies lost between.
                if (last[k] >= 0) gaps += std::lround((out[k].timeStamp - last[k]) * rate) - 1;
                last[k] = out[k].timeStamp;
            }
            devcoreImuStart(nullptr);  // the keep-alives
        }
        cpu += threadCpu() - began;
        long pushed = 0;
        for (int p = 0; p < kPorts; ++p) pushed += static_cast<long>(rig.bus(p).pushFramesSent(0));
        ClassList& imus = devcoreClass(CLASS_IMUS);
        for (int i = 0; i < imus.deviceCount; ++i) failures += imus.devices[i]->failures;
        missed += static_cast<double>(gaps);
        unread += static_cast<double>(pushed - taken);
        received += static_cast<double>(taken);
        sent += static_cast<double>(pushed);
    }
    const double runs = static_cast<double>(state.iterations());
    state.counters["replies_per_s"] = received / runs / kStreamSeconds;
    state.counters["sent_per_s"] = sent / runs / kStreamSeconds;
    state.counters["missed"] = missed / runs;  // gaps in the time stamps; the aim: 0
    state.counters["unread"] = unread / runs;  // sent but not decoded, those in flight at the end included
    state.counters["failures"] = failures / runs;                      // replies the core counted as missed
    state.counters["cpu_per_stream_s"] = cpu / runs / kStreamSeconds;  // the aim: below 0.2
    state.counters["longest_between_reads_ms"] = longest * 1e3;        // a period is 5.2 ms
}

}  // namespace

BENCHMARK(BM_PolledStartAndReadFourPortsAgainstOne)->Iterations(3)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_AsynchronousPushFourPortsAtEightTenthsOfTheLine)->Iterations(1)->Unit(benchmark::kMillisecond);
