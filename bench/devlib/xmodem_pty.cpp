// XMODEM throughput over a pseudo-terminal, against the line rate the port is set to. A
// pseudo-terminal moves bytes at memory speed, so the figure shows what the transfer itself
// costs: it must stay well above the line rate.
#include <benchmark/benchmark.h>

#include <future>
#include <vector>

#include "devlib/serutil.h"
#include "devlib/xmodem.h"
#include "tests/devlib/xmodem_peer.h"
#include "tests/support/ptypair.h"
#include "tests/support/tempdir.h"

namespace {

// Counted from zero, while addPort() below takes the COM number 3.
constexpr int kPort = 2;  // COM3

// Members are built in order and destroyed in reverse: cwd needs work's path, and lets go of the
// directory before work does. The destructor body runs before either, so the port layer is reset
// while the pseudo-terminal still exists.
struct Line {
    tbtest::TempDir work;
    tbtest::CwdGuard cwd{work.path()};
    tbtest::ComDir ports;
    tbtest::PtyPair pty;
    explicit Line(int baud) {
        serutilResetForTests();
        ports.addPort(3, pty.slavePath());
        serutilOpen(kPort, baud, 0);
    }
    ~Line() { serutilResetForTests(); }
};

void report(benchmark::State& state, int64_t bytes, int baud) {
    state.SetBytesProcessed(bytes);
    const double lineBytesPerSecond = baud / 10.0;  // 8N1: ten bits a byte
    state.counters["line_B/s"] = lineBytesPerSecond;
    // Bytes over line rate give the seconds the line would need, and kIsRate divides that by the
    // elapsed time. At 115200 baud, 1 MiB is about 91 s of line time, so a transfer done in 1 s
    // shows as 91.
    state.counters["x_line_rate"] =
        benchmark::Counter(static_cast<double>(bytes) / lineBytesPerSecond, benchmark::Counter::kIsRate);
}

void BM_XmodemReceive(benchmark::State& state) {
    const int baud = static_cast<int>(state.range(0));
    Line line(baud);
    xmodemtest::Peer peer(line.pty);
    const std::vector<uint8_t> data = xmodemtest::pattern(1024 * 1024);
    std::vector<uint8_t> buffer(data.size());
    int64_t bytes = 0;
    for (auto _ : state) {
        // Receiver and peer answer each other block by block, so they must run at the same time.
        auto result = std::async(std::launch::async, [&] {
            return xmodemReceive(kPort, buffer.data(), static_cast<int>(buffer.size()),
                                 static_cast<int>(data.size()));
        });
        // When sendAll() fails, get() is skipped, but the future's destructor still waits for the
        // receiver to return. The buffers it uses are declared outside the loop and outlive it.
        if (!peer.sendAll(data, 1024) || result.get() != static_cast<int>(data.size())) {
            state.SkipWithError("transfer failed");
            break;
        }
        bytes += static_cast<int64_t>(data.size());
        // Reads away what the receiver sent last, so it is not taken for an answer in the next
        // transfer.
        line.pty.readUntilQuiet(0.01, 1.0);
    }
    report(state, bytes, baud);
}
BENCHMARK(BM_XmodemReceive)
    ->Arg(115200)
    ->Arg(460800)
    ->Arg(921600)
    ->Unit(benchmark::kMillisecond)
    ->UseRealTime();

void BM_XmodemSend(benchmark::State& state) {
    const int baud = static_cast<int>(state.range(0));
    Line line(baud);
    xmodemtest::Peer peer(line.pty);
    // One byte short of 1 MiB, so the data does not divide evenly into blocks and the last one is
    // partly filled: 1023 full blocks of 1024 leave 1023 bytes.
    const std::vector<uint8_t> data = xmodemtest::pattern(1024 * 1024 - 1);
    int64_t bytes = 0;
    for (auto _ : state) {
        auto result = std::async(std::launch::async, [&] {
            return xmodemSend(kPort, data.data(), static_cast<int>(data.size()));
        });
        bool ok = false;
        peer.receiveAll(true, &ok);
        if (!ok || result.get() <= 0) {
            state.SkipWithError("transfer failed");
            break;
        }
        // Counts the data alone, without block framing or padding, so the reported rate is that of
        // useful bytes.
        bytes += static_cast<int64_t>(data.size());
    }
    report(state, bytes, baud);
}
BENCHMARK(BM_XmodemSend)->Arg(115200)->Arg(921600)->Unit(benchmark::kMillisecond)->UseRealTime();

}  // namespace
