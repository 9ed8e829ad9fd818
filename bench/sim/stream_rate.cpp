// The simulated chip streaming type-9 packets at 1 kHz over its pseudo-terminal to a reader,
// at time scales 1, 3.2 (92,160 bytes/s, the line rate of 921600 baud) and 32 (ten times that).
// Counters: bytes per second delivered, packets made more than 5 ms late, and the worst lag.

#include <benchmark/benchmark.h>

#include <fcntl.h>
#include <poll.h>
#include <termios.h>
#include <unistd.h>

#include <chrono>

#include "devlib/vsdp/vsdpframes.h"
#include "sim/strixel/ptystrixel.h"

namespace {

void BM_StreamType9(benchmark::State& state) {
    const double scale = static_cast<double>(state.range(0)) / 10.0;
    sim::StrixelConfig cfg;
    cfg.baudDivisor = 1;
    cfg.rateDivisor = 1;
    cfg.packetType = 9;
    cfg.timeScale = scale;
    sim::PtyStrixel dev(cfg);
    const int fd = open(dev.path().c_str(), O_RDWR | O_NOCTTY | O_NONBLOCK);
    termios t{};
    tcgetattr(fd, &t);
    cfmakeraw(&t);
    cfsetspeed(&t, B921600);
    tcsetattr(fd, TCSANOW, &t);
    std::this_thread::sleep_for(std::chrono::milliseconds(20));  // the chip notices the open
    uint64_t bytes = 0;
    double seconds = 0;
    for (auto _ : state) {
        const VsdpFrame start = vsdpStartStreaming(0);
        (void)!write(fd, start.data(), start.size());
        const auto t0 = std::chrono::steady_clock::now();
        const auto end = t0 + std::chrono::seconds(2);
        uint8_t buf[65536];
        while (std::chrono::steady_clock::now() < end) {
            pollfd p{fd, POLLIN, 0};
            if (poll(&p, 1, 10) > 0) {
                const ssize_t n = read(fd, buf, sizeof buf);
                if (n > 0) bytes += static_cast<uint64_t>(n);
            }
        }
        seconds += std::chrono::duration<double>(std::chrono::steady_clock::now() - t0).count();
        const VsdpFrame stop = vsdpPing(0);
        (void)!write(fd, stop.data(), stop.size());
    }
    close(fd);
    state.counters["bytes_per_s"] = static_cast<double>(bytes) / seconds;
    state.counters["scheduled_bytes_per_s"] = 29.0 * 1000.0 * scale;
    state.counters["late_packets"] = static_cast<double>(dev.chip().packetsLate());
    state.counters["max_lag_ms"] = dev.chip().maxLagSeconds() * 1000.0;
    state.counters["packets"] = static_cast<double>(dev.chip().packetsSent());
}

BENCHMARK(BM_StreamType9)->Arg(10)->Arg(32)->Arg(320)->Iterations(1)->Unit(benchmark::kSecond);

}  // namespace
