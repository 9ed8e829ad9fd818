// A 64 KiB firmware image sent to a simulated chip-based device on a pseudo-terminal at 115200
// baud by the device library's reprogram, the chip hearing and answering at line rate, against
// each exchange's request and reply on the line plus one 1 ms poll: the bootloader entry and
// its mode check, 4096 packets, the CRC check and the reset. Counters: "bound_s" that time,
// "wall_s" one reprogram, "ratio" the two (the aim: at most 1.25).
#include <benchmark/benchmark.h>

#include <string>
#include <vector>

#include "devlib/devcore/devcore_internal.h"
#include "devlib/timeutil.h"
#include "devlib/vsdp/vsdp.h"
#include "platform/clock.h"
#include "sim/stations/personalities.h"
#include "sim/strixel/ptystrixel.h"
#include "tests/devlib/devcore/mainroad.h"

namespace {

constexpr int kImageBytes = 64 * 1024;
constexpr int kPackets = kImageBytes / VSDP_BOOT_BLOCK_SIZE;
constexpr int kBootReplyBytes = 3;
constexpr double kPoll = 0.001;

double exchangeSeconds(int requestBytes) {
    return (requestBytes + kBootReplyBytes) * 10.0 / 115200 + kPoll;
}

void BM_DevcoreVsdpReprogram64KiBAt115200(benchmark::State& state) {
    sim::PtyStrixel chip(sim::vsdpChip(22, {}));
    chip.useAsLinePeer(true);
    dctest::OnePortRoad road(chip.path());
    std::string image(kImageBytes, '\0');
    for (size_t i = 0; i < image.size(); ++i) image[i] = static_cast<char>(i * 7 + i / 16);
    const std::string path = road.work().write("chip.vtf", image);
    if (road.open() != 1 || devcoreClass(CLASS_VSDP).handleCount < 1) {
        state.SkipWithError("no chip-based device found");
        return;
    }
    VsdpOps ops;
    devcoreGetVsdpOps(ops);
    DeviceHandle* device = &devcoreClass(CLASS_VSDP).handles[0];
    double wall = 0;
    for (auto _ : state) {
        const double start = platform::monotonicSeconds();
        if (ops.reprogram(device, path.c_str()) != 1) {
            state.SkipWithError(devcoreLastError());
            break;
        }
        wall += platform::monotonicSeconds() - start;
        // The chip boots its new firmware before the next round.
        timeutilSleep(0.2);
    }
    const double bound =
        exchangeSeconds(VSDP_LEN_BOOT_SET_UPGRADE_MODE) + exchangeSeconds(VSDP_LEN_BOOT_SHORT) +
        kPackets * exchangeSeconds(VSDP_LEN_BOOT_WRITE_PROGRAM) + 2 * exchangeSeconds(VSDP_LEN_BOOT_SHORT);
    const double perRun = wall / static_cast<double>(state.iterations());
    state.counters["bound_s"] = bound;
    state.counters["wall_s"] = perRun;
    state.counters["ratio"] = perRun / bound;
    road.close();
}

}  // namespace

BENCHMARK(BM_DevcoreVsdpReprogram64KiBAt115200)->Iterations(3)->Unit(benchmark::kSecond)->UseRealTime();
