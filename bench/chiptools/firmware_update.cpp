// A 64 KiB firmware update against the simulated chip over a pseudo-terminal: once with the
// chip answering at once, once with every byte crossing a 115200-baud line at its own pace.
//
// Each block's acknowledgement is looked for in polls 1 ms apart, so a block costs at least one
// poll, and at least as many whole polls as its request and reply take on the line. Counters:
// "wall_s" one update, "bound_s" those polls for 4096 blocks plus the update's fixed waits,
// "ratio" the two; "block_ms" and "block_bound_ms" the same per block.
#include <benchmark/benchmark.h>

#include <algorithm>
#include <chrono>
#include <cmath>
#include <deque>
#include <string>
#include <vector>

#include "app/shared/StatusLines.h"
#include "chiptools/common/ChipGlobals.h"
#include "chiptools/firmware/FirmwareHost.h"
#include "chiptools/firmware/FirmwareUpdate.h"
#include "devlib/serutil.h"
#include "sim/pty/ptyhost.h"
#include "sim/strixel/strixelchip.h"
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
// around the upgrade-mode entry, 10 ms before the 'Get Mode' and the 'Reset' replies are read.
constexpr double kFixedWaitsSeconds = 0.010 + 0.010 + 0.100 + 0.010 + 0.010;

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

// Puts a device behind a line of the given speed: every byte, either way, takes its ten bit
// times and waits for the byte before it, as on a real line.
class LineRatePeer : public sim::SerialPeer {
  public:
    LineRatePeer(sim::SerialPeer& device, int baud) : device_(device), byteSeconds_(LineSeconds(1, baud)) {}

    void hostBytes(const uint8_t* data, size_t n, double now, int hostBaud) override {
        hostBaud_ = hostBaud;
        for (size_t i = 0; i < n; ++i)
            in_.push_back({inFree_ = std::max(inFree_, now) + byteSeconds_, data[i]});
    }
    void hostOpened(double now) override {
        in_.clear();
        out_.clear();
        device_.hostOpened(now);
    }
    void hostClosed(double now) override {
        in_.clear();
        out_.clear();
        device_.hostClosed(now);
    }
    void advance(double now, std::vector<uint8_t>& out) override {
        std::vector<uint8_t> arrived;
        for (; !in_.empty() && in_.front().due <= now; in_.pop_front()) arrived.push_back(in_.front().byte);
        if (!arrived.empty()) device_.hostBytes(arrived.data(), arrived.size(), now, hostBaud_);
        std::vector<uint8_t> made;
        device_.advance(now, made);
        for (uint8_t b : made) out_.push_back({outFree_ = std::max(outFree_, now) + byteSeconds_, b});
        for (; !out_.empty() && out_.front().due <= now; out_.pop_front()) out.push_back(out_.front().byte);
    }
    double nextEventTime(double now) override {
        double t = device_.nextEventTime(now);
        if (!in_.empty()) t = std::min(t, in_.front().due);
        if (!out_.empty()) t = std::min(t, out_.front().due);
        return t;
    }

  private:
    struct Timed {
        double due;
        uint8_t byte;
    };
    sim::SerialPeer& device_;
    const double byteSeconds_;
    int hostBaud_ = 0;
    double inFree_ = 0, outFree_ = 0;
    std::deque<Timed> in_, out_;
};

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

    sim::StrixelChip chip;
    LineRatePeer paced(chip, lineBaud);
    sim::PtyHost pty(lineBaud > 0 ? static_cast<sim::SerialPeer&>(paced) : chip);
    ports.addPort(3, pty.path());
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
        allWritten = allWritten && chip.programImage() == image &&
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
