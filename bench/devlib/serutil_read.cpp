// A 16 MiB burst from a pseudo-terminal, read through serutilRead and through a plain read()
// loop on the same kind of terminal, so the layer's cost shows as the ratio of the two.
#include <benchmark/benchmark.h>
#include <fcntl.h>
#include <termios.h>
#include <unistd.h>

#include <string>
#include <thread>
#include <vector>

#include "devlib/serutil.h"
#include "platform/clock.h"
#include "tests/support/envguard.h"
#include "tests/support/ptypair.h"
#include "tests/support/tempdir.h"

namespace {

constexpr size_t kBurst = 16u << 20;
constexpr size_t kCallerBuffer = 65536;

// Built on the first call and then shared by both benchmarks, so they move identical bytes.
const std::string& burst() {
    static const std::string data = [] {
        std::string d(kBurst, '\0');
        // The first term repeats every 256 bytes, and the second shifts the pattern by one every
        // 4096: byte 0 is 0, byte 4096 is 1. Neighbouring 4 KiB blocks therefore differ.
        for (size_t i = 0; i < kBurst; ++i) d[i] = static_cast<char>(i * 131 + (i >> 12));
        return d;
    }();
    return data;
}

void BM_SerutilRead16MiB(benchmark::State& state) {
    tbtest::EnvGuard noLog("VT_NOLOG", "");
    tbtest::ComDir ports;
    tbtest::PtyPair device;
    ports.addPort(1, device.slavePath());
    serutilResetForTests();
    if (!serutilOpen(0, 921600, 0)) {
        state.SkipWithError(serutilLastError());
        return;
    }
    std::vector<char> buf(kCallerBuffer);
    for (auto _ : state) {
        // The writer needs its own thread: a pseudo-terminal buffers far less than 16 MiB, so the
        // burst can only finish while this thread keeps reading.
        std::thread writer([&] { device.write(burst(), 120.0); });
        size_t total = 0;
        while (total < kBurst) {
            int got = 0;
            serutilRead(0, buf.data(), static_cast<int>(buf.size()), &got);
            total += static_cast<size_t>(got);
        }
        // Joined inside the iteration, so no two bursts are ever written at once.
        writer.join();
    }
    state.SetBytesProcessed(static_cast<int64_t>(state.iterations() * kBurst));
    serutilResetForTests();
}

void BM_PlainRead16MiB(benchmark::State& state) {
    tbtest::PtyPair device;
    // Non-blocking, so an empty terminal gives -1 at once and the loop tries again; O_NOCTTY keeps
    // it from becoming the process's controlling terminal.
    int fd = open(device.slavePath().c_str(), O_RDWR | O_NOCTTY | O_NONBLOCK);
    termios tio;
    tcgetattr(fd, &tio);
    // The burst contains every byte value. Outside raw mode the terminal would act on control
    // characters, translate line ends and hold input back for a newline.
    cfmakeraw(&tio);
    tcsetattr(fd, TCSANOW, &tio);
    std::vector<char> buf(kCallerBuffer);
    for (auto _ : state) {
        std::thread writer([&] { device.write(burst(), 120.0); });
        size_t total = 0;
        while (total < kBurst) {
            ssize_t n = read(fd, buf.data(), buf.size());
            // The check matters because -1 cast to size_t would wreck the total.
            if (n > 0) total += static_cast<size_t>(n);
        }
        writer.join();
    }
    state.SetBytesProcessed(static_cast<int64_t>(state.iterations() * kBurst));
    close(fd);
}

}  // namespace

BENCHMARK(BM_PlainRead16MiB)->Unit(benchmark::kMillisecond)->UseRealTime()->MinTime(1.0);
BENCHMARK(BM_SerutilRead16MiB)->Unit(benchmark::kMillisecond)->UseRealTime()->MinTime(1.0);
