// The data viewer at the chip's fastest stream (type 9 at 1 kHz, 921600 baud), headless, with
// the text log on: CPU per second of stream, packets lost, and the time of one 25 ms tick
// (decode, plot and log of what arrived in it) in the 595 x 309 dialog-unit window.
#include <benchmark/benchmark.h>
#include <sys/resource.h>

#include <algorithm>
#include <chrono>
#include <thread>
#include <vector>

#include "chiptools/viewer/DLG_SerialViewer.h"
#include "res/ResourceIds.h"
#include "res/Templates.h"
#include "tests/support/chipports.h"
#include "tests/support/tempdir.h"
#include "ui/headless/Session.h"

namespace {

using namespace std::chrono_literals;

double processCpuSeconds() {
    rusage u{};
    getrusage(RUSAGE_SELF, &u);
    return static_cast<double>(u.ru_utime.tv_sec + u.ru_stime.tv_sec) +
           static_cast<double>(u.ru_utime.tv_usec + u.ru_stime.tv_usec) / 1e6;
}

// A viewer streaming from a simulated chip at 1 kHz x timeScale; without lineTime the chip's
// bytes are not held to the 921600-baud line (to find what the viewer takes beyond it).
struct StreamingViewer {
    tbtest::TempDir program;
    tbtest::ChipPorts ports;
    sim::PtyStrixel* chip = nullptr;
    std::unique_ptr<ui::headless::Session> session;
    std::unique_ptr<DLG_SerialViewer> viewer;

    StreamingViewer(double timeScale, bool log, bool lineTime = true) {
        res::registerAll();
        sim::StrixelConfig cfg;
        cfg.lineTime = lineTime;
        cfg.packetType = 9;
        cfg.rateDivisor = 1;
        cfg.baudDivisor = 1;
        cfg.timeScale = timeScale;
        chip = &ports.addChip(7, cfg);
        sim::StreamScenario scenario;
        scenario.kind = sim::StreamScenario::Kind::Sine;
        chip->chip().setScenario(scenario);
        ports.connect(*chip, 7, true);
        session = std::make_unique<ui::headless::Session>();
        viewer = std::make_unique<DLG_SerialViewer>();
        viewer->m_programFolder = program.path();
        session->start([this] { viewer->doModal(); });
        session->robot().waitUntil([&] { return viewer->isCreated(); });
        if (log) session->robot().click(*viewer, IDC_SV_LOGGING_OPTIONS);
        session->robot().click(*viewer, IDC_SV_START_STREAMING);
    }
    ~StreamingViewer() {
        session->robot().setAutoAnswer(ui::IDOK);
        session->onUi([&] { viewer->dispatchEscape(); });
        session->robot().waitUntil([&] { return session->finished(); });
        session.reset();
        viewer.reset();
    }
    template <class F>
    auto ui(F&& f) {
        return session->onUi(std::forward<F>(f));
    }
};

void BM_ViewerFastestStream(benchmark::State& state) {
    const double seconds = static_cast<double>(state.range(0));
    StreamingViewer v(1.0, true);
    std::this_thread::sleep_for(300ms);  // past the start
    // The loop below runs the 25 ms tick itself, to time it; the viewer's own timer would tick
    // and paint a second time in between and count twice the UI work the live window does.
    v.ui([&] { v.viewer->killTimer(DLG_SerialViewer::kStreamTimer); });
    std::vector<double> ticks;
    double cpu = 0;
    uint64_t sentDuring = 0;
    int processedDuring = 0;
    for (auto _ : state) {
        const double cpu0 = processCpuSeconds();
        const uint64_t sent0 = v.chip->chip().packetsSent();
        const int processed0 = v.ui([&] { return v.viewer->packetsProcessed(); });
        const auto start = std::chrono::steady_clock::now();
        while (std::chrono::steady_clock::now() - start < std::chrono::duration<double>(seconds)) {
            std::this_thread::sleep_for(25ms);
            // One tick as the timer runs it, with the paint it asks for.
            ticks.push_back(v.ui([&] {
                const auto t0 = std::chrono::steady_clock::now();
                v.viewer->OnTimer(DLG_SerialViewer::kStreamTimer);
                v.viewer->paint();
                return std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - t0)
                    .count();
            }));
        }
        cpu = processCpuSeconds() - cpu0;
        sentDuring = v.chip->chip().packetsSent() - sent0;
        processedDuring = v.ui([&] { return v.viewer->packetsProcessed(); }) - processed0;
    }
    std::sort(ticks.begin(), ticks.end());
    // The process also runs the simulated chip; its share is part of the figure.
    state.counters["cpu_ms_per_stream_s"] = cpu * 1000.0 / seconds;
    state.counters["packets_per_s"] = static_cast<double>(sentDuring) / seconds;
    state.counters["tick_ms_median"] = ticks.empty() ? 0 : ticks[ticks.size() / 2];
    state.counters["tick_ms_p99"] = ticks.empty() ? 0 : ticks[ticks.size() * 99 / 100];
    state.counters["sent_minus_processed"] = static_cast<double>(sentDuring) - processedDuring;
    state.counters["bad_checksums"] = v.ui([&] { return v.viewer->badChecksums(); });
    state.counters["sequence_errors"] = v.ui([&] { return v.viewer->sequenceErrors(); });
    state.counters["dropped"] = static_cast<double>(v.ui([&] { return v.viewer->packetsDropped(); }));
}

// The time scale raised step by step: the highest packet rate the viewer takes without loss, as
// a ratio to the 3178 type 9 packets a second that a 921600-baud line can carry (29 bytes, 10 bits
// a byte). The chip's line time is off here, or the line would be the limit.
void BM_ViewerHighestRateWithoutLoss(benchmark::State& state) {
    const double lineCapacity = 921600.0 / 10.0 / 29.0;
    double best = 0;
    for (auto _ : state) {
        for (double scale : {1.0, 2.0, 4.0, 8.0, 16.0, 32.0, 48.0, 64.0, 96.0, 128.0}) {
            StreamingViewer v(scale, false, false);
            std::this_thread::sleep_for(300ms);
            const uint64_t sent0 = v.chip->chip().packetsSent();
            std::this_thread::sleep_for(1500ms);
            const uint64_t sent = v.chip->chip().packetsSent() - sent0;
            const bool clean = v.ui([&] {
                return v.viewer->sequenceErrors() == 0 && v.viewer->badChecksums() == 0 &&
                       v.viewer->packetsDropped() == 0;
            });
            if (!clean) break;
            best = static_cast<double>(sent) / 1.5;
        }
    }
    state.counters["rate_without_loss_per_s"] = best;
    state.counters["ratio_to_921600_line"] = best / lineCapacity;
}

}  // namespace

BENCHMARK(BM_ViewerFastestStream)->Arg(5)->Iterations(1)->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK(BM_ViewerHighestRateWithoutLoss)->Iterations(1)->Unit(benchmark::kMillisecond)->UseRealTime();
