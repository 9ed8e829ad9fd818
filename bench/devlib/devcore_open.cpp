// devcoreOpen over the eight ports of the main road on pseudo-terminals, against the sum of the
// waits the detection prescribes: the second after the last close, 0.7 s for the bridge port,
// 0.05 s per speed change, 0.02 s for each unanswered ping, and for each answered exchange its
// request and reply at 115200 baud plus one 1 ms poll.
#include <benchmark/benchmark.h>

#include <algorithm>
#include <vector>

#include "devlib/devcore/devcore_internal.h"
#include "devlib/osutil.h"
#include "devlib/serutil.h"
#include "devlib/timeutil.h"
#include "platform/clock.h"
#include "tests/devlib/devcore/mainroad.h"
#include "tests/support/envguard.h"
#include "tests/support/tempdir.h"

namespace {

constexpr double kCloseWait = 1.0;
constexpr double kBridgeWait = 0.7;
constexpr double kSpeedChange = 0.05;
constexpr double kPingTimeout = 0.02;
constexpr double kPoll = 0.001;
constexpr double kCharTime = 10.0 / 115200;
// The camera's set-up tries 460800 and goes back: two speed changes without a frame.
constexpr int kCameraSpeedChanges = 2;

// Reply bytes of a request by its command code.
int replyBytes(const std::vector<uint8_t>& request) {
    switch (request[1] & 0x0F) {
        case 1:
            return 3;
        case 3:
            return request[4] + 2;
        default:
            return 1;  // the echo alone
    }
}

struct Prescribed {
    double line = 0;
    int answered = 0;
    int unansweredPings = 0;
    int speedChanges = 0;

    void add(const std::vector<uint8_t>& bytes, int hostBaud, int previousBaud, bool answers) {
        if (hostBaud != previousBaud) ++speedChanges;
        if (!answers) {
            if ((bytes[1] & 0x0F) == 0) ++unansweredPings;
            return;
        }
        ++answered;
        line += (static_cast<double>(bytes.size()) + replyBytes(bytes)) * kCharTime;
    }
    double seconds() const {
        return kCloseWait + kBridgeWait + (speedChanges + kCameraSpeedChanges) * kSpeedChange +
               unansweredPings * kPingTimeout + line + answered * kPoll;
    }
};

void BM_DevcoreOpenMainRoad(benchmark::State& state) {
    tbtest::EnvGuard noLog("VT_NOLOG", "");
    tbtest::TempDir work;
    tbtest::CwdGuard cwd(work.path());
    dctest::MainRoad road;
    serutilResetForTests();
    devcoreResetForTests();
    timeutilResetForTests();
    int portStatus[32], stationStatus[160];
    // Every timed open follows a close, as the application's reconnect does.
    devcoreOpen(-1, 0, nullptr, portStatus, stationStatus);
    double wall = 0, target = 0;
    for (auto _ : state) {
        devcoreCloseAll();
        for (auto& s : road.buses()) s->bus().clearFrames();
        road.chip().chip().clearFramesReceived();
        const double start = platform::monotonicSeconds();
        if (devcoreOpen(-1, 0, nullptr, portStatus, stationStatus) != 1 || portStatus[0] != 1) {
            state.SkipWithError(devcoreLastError());
            break;
        }
        wall += platform::monotonicSeconds() - start;

        Prescribed p;
        for (int com : dctest::MainRoad::kBusPorts) {
            const std::vector<int> answering = road.addresses(com);
            int baud = 115200;
            for (const auto& f : road.station(com).bus().frames()) {
                const int address = f.bytes[1] >> 4;
                const bool answers = f.hostBaud == 115200 && std::find(answering.begin(), answering.end(),
                                                                       address) != answering.end();
                p.add(f.bytes, f.hostBaud, baud, answers);
                baud = f.hostBaud;
            }
        }
        for (const auto& f : road.chip().chip().framesReceived())
            p.add(f.bytes, 115200, 115200, (f.bytes[1] >> 4) == 0);
        target += p.seconds();
    }
    const double n = static_cast<double>(state.iterations());
    state.counters["target_s"] = target / n;
    state.counters["wall_s"] = wall / n;
    state.counters["ratio"] = wall / target;  // the aim: at most 1.25
    devcoreCloseAll();
    serutilResetForTests();
    devcoreResetForTests();
}

}  // namespace

BENCHMARK(BM_DevcoreOpenMainRoad)->Iterations(3)->Unit(benchmark::kSecond)->UseRealTime();
