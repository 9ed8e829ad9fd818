// A 64 KiB firmware update against the simulated chip over a pseudo-terminal: once with the
// chip answering at once (its line time switched off), once with every byte crossing the
// 115200-baud line at its own pace, as the chip sends and hears it.
//
// Each block's acknowledgement is looked for in polls 1 ms apart, so a block costs at least one
// poll, and at least as many whole polls as its request and reply take on the line. Counters:
// "wall_s" one update, "bound_s" those polls for 4096 blocks plus the update's fixed waits,
// "ratio" the two; "block_ms" and "block_bound_ms" the same per block.
#include <benchmark/benchmark.h>

#include <algorithm>
#include <chrono>
#include <cmath>
#include <string>
#include <vector>

#include "app/shared/StatusLines.h"
#include "chiptools/common/ChipGlobals.h"
#include "chiptools/firmware/FirmwareHost.h"
#include "chiptools/firmware/FirmwareUpdate.h"
#include "devlib/serutil.h"
#include "sim/strixel/ptystrixel.h"
#include "tests/support/chipports.h"
#include "tests/support/tempdir.h"
#include "ui/headless/Session.h"

namespace {

constexpr size_t kImageBytes = 64 * 1024;
constexpr int kBlocks = static_cast<int>(kImageBytes / 16);
constexpr int kWriteRequestBytes = 21;
constexpr int kBootReplyBytes = 3;
constexpr int kShortRequestBytes = 5;
// Every request answered at its first try: 10 ms after the port opens, 10 ms and then 100 ms
// around the upgrade-mode entry, 10 ms before the 'Get Mode' and the 'Reset' replies are read,
// and the 10 ms of quiet line after 'Get Mode' in which late replies would land.
constexpr double kFixedWaitsSeconds = 0.010 + 0.010 + 0.100 + 0.010 + 0.010 + 0.010;

double LineSeconds(int bytes, int baud) {
    return baud > 0 ? bytes * 10.0 / baud : 0.0;  // 8N1: ten bit times a byte
}

// Whole 1 ms polls until a block's request and acknowledgement have crossed the line.
double BlockBoundSeconds(int baud) {
    const double lineMs = LineSeconds(kWriteRequestBytes + kBootReplyBytes, baud) * 1000.0;
    return std::max(1.0, std::ceil(lineMs - 1e-9)) / 1000.0;
}

double UpdateBoundSeconds(int baud) {
    // 'Check CRC' waits for its reply rather than for a fixed time.
    return kBlocks * BlockBoundSeconds(baud) + kFixedWaitsSeconds +
           LineSeconds(kShortRequestBytes + kBootReplyBytes, baud);
}

// The chip page's part in an update, minus the page.
class QuietHost : public FirmwareHost {
  public:
    void StatusUpdate() override {}
    void SetProgress(int) override {}
    std::string RecoverButtonText() override { return "Recover Device"; }
    void SetRecoverButtonText(const std::string&) override {}
    void SetOtherToolsEnabled(bool, bool) override {}
    void StartWorker(std::function<void()> fn) override { fn(); }
    std::string& FirmwareFilePath() override { return path_; }
    std::string& SecondTestImageName() override { return second_; }

  private:
    std::string path_, second_;
};

std::vector<uint8_t> Image() {
    std::vector<uint8_t> image(kImageBytes);
    for (size_t i = 0; i < image.size(); ++i) image[i] = static_cast<uint8_t>(i * 7 + i / 16);
    return image;
}

// lineBaud 0: the chip answers as soon as the request is in.
void RunUpdates(benchmark::State& state, int lineBaud) {
    tbtest::ChipPorts ports;
    tbtest::TempDir files;
    const std::vector<uint8_t> image = Image();
    const std::string path = files.write("image.vtf", std::string(image.begin(), image.end()));

    sim::StrixelConfig cfg;
    cfg.lineTime = lineBaud > 0;
    sim::PtyStrixel chip(cfg);
    ports.addPort(3, chip.path());
    g_sxPort = 2;
    ui::headless::Session session;  // answers the update's file dialog
    QuietHost host;

    double total = 0;
    bool allWritten = true;
    for (auto _ : state) {
        session.robot().answerNextFileDialog(path);
        const auto start = std::chrono::steady_clock::now();
        FirmwareUpdateThread(host);
        total += std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
        allWritten = allWritten && chip.chip().programImage() == image &&
                     g_statusLines.get(9) == "Firmware Upgrade Complete.";
    }
    if (!allWritten) state.SkipWithError("an update did not complete");

    const double wall = total / static_cast<double>(state.iterations());
    const double bound = UpdateBoundSeconds(lineBaud);
    state.counters["wall_s"] = wall;
    state.counters["bound_s"] = bound;
    state.counters["ratio"] = wall / bound;
    state.counters["block_ms"] = (wall - (bound - kBlocks * BlockBoundSeconds(lineBaud))) / kBlocks * 1000.0;
    state.counters["block_bound_ms"] = BlockBoundSeconds(lineBaud) * 1000.0;
}

void BM_FirmwareUpdate64KiB(benchmark::State& state) {
    RunUpdates(state, 0);
}
BENCHMARK(BM_FirmwareUpdate64KiB)->Unit(benchmark::kSecond)->UseRealTime()->Iterations(3);

void BM_FirmwareUpdate64KiBAtLineRate115200(benchmark::State& state) {
    RunUpdates(state, 115200);
}
BENCHMARK(BM_FirmwareUpdate64KiBAtLineRate115200)->Unit(benchmark::kSecond)->UseRealTime()->Iterations(3);

}  // namespace
