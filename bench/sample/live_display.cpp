// The live display of sxk_sample at the chip's fastest stream (type 9 at 1 kHz, 921600 baud):
// CPU the client spends per second of stream, and packets lost on the way.
#include <benchmark/benchmark.h>
#include <unistd.h>

#include <chrono>
#include <fstream>
#include <regex>
#include <sstream>
#include <string>
#include <thread>

#include "sim/strixel/ptystrixel.h"
#include "tests/sample/support/SampleProgram.h"

namespace {

// User plus system CPU seconds of a process so far.
double cpuSeconds(pid_t pid) {
    std::ifstream stat("/proc/" + std::to_string(pid) + "/stat");
    std::string line;
    std::getline(stat, line);
    std::istringstream rest(line.substr(line.rfind(')') + 2));
    std::string field;
    double utime = 0, stime = 0;
    for (int i = 3; i <= 15 && rest >> field; ++i) {
        if (i == 14) utime = std::stod(field);
        if (i == 15) stime = std::stod(field);
    }
    return (utime + stime) / static_cast<double>(sysconf(_SC_CLK_TCK));
}

int lastCounter(const std::string& out, const std::string& label) {
    std::regex line(label + " *: *(-?[0-9]+)");
    int value = -1;
    for (std::sregex_iterator it(out.begin(), out.end(), line), end; it != end; ++it)
        value = std::stoi((*it)[1]);
    return value;
}

void BM_LiveDisplayFastestStream(benchmark::State& state) {
    const auto streamSeconds = std::chrono::seconds(state.range(0));
    sim::StrixelConfig config;
    config.packetType = 9;
    config.rateDivisor = 1;  // 1 kHz
    config.baudDivisor = 1;  // 921600
    sim::PtyStrixel chip(config);
    sim::StreamScenario scenario;
    scenario.kind = sim::StreamScenario::Kind::Sine;
    chip.chip().setScenario(scenario);

    SampleProgram sample;
    sample.linkDevice(chip.path(), "ttyS0");
    auto& program = sample.start();
    if (!sample.choose(1) || !program.waitFor("Strixel found") || !sample.pressReturn() ||
        !sample.choose(6) || !program.waitFor("Press any key to stop")) {
        state.SkipWithError("the client did not connect and stream");
        return;
    }
    double cpu = 0;
    uint64_t sentDuring = 0;
    for (auto _ : state) {
        const double cpuStart = cpuSeconds(program.pid());
        const uint64_t sentStart = chip.chip().packetsSent();
        const auto start = std::chrono::steady_clock::now();
        while (std::chrono::steady_clock::now() - start < streamSeconds)
            program.waitFor("\x01", std::chrono::milliseconds(100));
        cpu = cpuSeconds(program.pid()) - cpuStart;
        sentDuring = chip.chip().packetsSent() - sentStart;
    }
    // Stop at once and compare what the chip sent with what the client counted.
    program.type("q");
    program.waitFor("Press return to continue");
    const uint64_t sent = chip.chip().packetsSent();
    const std::string& out = program.output();
    const int received = lastCounter(out, "Packets Received");
    const double seconds = static_cast<double>(streamSeconds.count());
    state.counters["cpu_ms_per_stream_s"] = cpu * 1000.0 / seconds;
    state.counters["packets_per_s"] = static_cast<double>(sentDuring) / seconds;
    state.counters["packet_errors"] = lastCounter(out, "Packet Errors");
    state.counters["sequence_errors"] = lastCounter(out, "Sequence Errors");
    // The last refresh may lag the stop by up to 100 ms of packets; sequence errors count
    // packets missing inside the stream.
    state.counters["sent_minus_received"] = static_cast<double>(sent) - received;
    state.counters["host_bytes_dropped"] = static_cast<double>(chip.pty().bytesDropped());
    program.type("\r");
    sample.choose(7);
    program.waitExit();
}

}  // namespace

BENCHMARK(BM_LiveDisplayFastestStream)->Arg(5)->Iterations(1)->Unit(benchmark::kMillisecond)->UseRealTime();
