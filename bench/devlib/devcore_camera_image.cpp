// A 1 MiB picture fetched from a simulated camera on a pseudo-terminal at 460800 baud, the
// camera sending at line rate, against what its bytes take on the line: the request and reply
// at 115200, then the XMODEM exchange at 460800 (the 'C', 1024 blocks of 1029 bytes, an ACK for
// each, the EOT and its ACK). Counters: "line_s" that time, "wall_s" one fetch, "ratio" the two
// (the aim: at most 1.25). And how long a fetch the camera is silent about takes to end once
// another thread abandons it (the image viewer's Close), against the 6 s and 16 s it waited
// before.
#include <benchmark/benchmark.h>

#include <chrono>
#include <thread>
#include <vector>

#include "devlib/devcore/devcore_internal.h"
#include "platform/clock.h"
#include "sim/stations/camera.h"
#include "sim/stations/personalities.h"
#include "sim/stations/ptystation.h"
#include "tests/devlib/devcore/mainroad.h"

namespace {

constexpr int kPictureBytes = 1024 * 1024;
constexpr int kBlocks = kPictureBytes / 1024;
constexpr int kBlockBytes = 3 + 1024 + 2;  // STX, number, its complement, data, CRC
constexpr int kRequestBytes = 19;          // operation 92 with its eight words
constexpr int kReplyBytes = 14;            // echo, the five values' 12 bytes, checksum

double lineSeconds(long long bytes, int baud) {
    return bytes * 10.0 / baud;
}

// A camera of build 103 alone on COM1, found by the device core; its table and handle.
struct OneCamera {
    OneCamera() { station.bus().addDevice(sim::cameraDevice(0, 103)); }
    ~OneCamera() { road.close(); }
    bool open() {
        if (road.open() != 1 || devcoreClass(CLASS_CAMERAS).handleCount < 1) return false;
        devcoreGetCameraOps(ops);
        handle = &devcoreClass(CLASS_CAMERAS).handles[0];
        return true;
    }
    sim::PtyStation station;
    dctest::OnePortRoad road{station.path()};
    CameraOps ops{};
    DeviceHandle* handle = nullptr;
};

void BM_DevcoreCameraGetImage1MiBAt460800(benchmark::State& state) {
    OneCamera one;
    if (!one.open()) {
        state.SkipWithError("no camera found");
        return;
    }
    sim::PtyStation& station = one.station;
    CameraOps& ops = one.ops;
    DeviceHandle* camera = one.handle;
    devcoreClass(CLASS_CAMERAS).devices[0]->camera.highSpeed = 1;
    std::vector<uint8_t> picture(kPictureBytes);
    for (size_t i = 0; i < picture.size(); ++i) picture[i] = static_cast<uint8_t>(i * 13 + i / 1024);
    std::vector<uint8_t> buffer(kPictureBytes + 1024);
    double wall = 0;
    for (auto _ : state) {
        station.bus().withCamera(0, [&](sim::SimCamera& c) { c.queuePicture(picture); });
        int length = 0;
        const double start = platform::monotonicSeconds();
        if (ops.getImage(camera, 0, 0, 1024, 1024, 255, 1, 2, static_cast<int>(buffer.size()), buffer.data(),
                         &length) != 1 ||
            length != kPictureBytes) {
            state.SkipWithError(devcoreLastError());
            break;
        }
        wall += platform::monotonicSeconds() - start;
    }
    const double line = lineSeconds(kRequestBytes + kReplyBytes, 115200) +
                        lineSeconds(1 + static_cast<long long>(kBlocks) * (kBlockBytes + 1) + 2, 460800);
    const double perFetch = wall / static_cast<double>(state.iterations());
    state.counters["line_s"] = line;
    state.counters["wall_s"] = perFetch;
    state.counters["ratio"] = perFetch / line;
}

// Arg 0: the camera never answers the image request; 1: it answers, then sends no block. The
// fetch is abandoned 300 ms after it began; "abandon_s" is the time from there to its end (the
// aim: well under 1 s).
void BM_DevcoreCameraAbandonSilentFetch(benchmark::State& state) {
    OneCamera one;
    if (!one.open()) {
        state.SkipWithError("no camera found");
        return;
    }
    CameraOps& ops = one.ops;
    DeviceHandle* camera = one.handle;
    one.station.bus().withCamera(0, [&](sim::SimCamera& c) {
        if (state.range(0) == 0)
            c.faults().silentOp[92] = true;
        else
            c.faults().silentAfterImageRequest = true;
    });
    std::vector<uint8_t> buffer(64 * 1024);
    double total = 0;
    for (auto _ : state) {
        int result = -1;
        std::thread fetch([&] {
            int length = 0;
            result = ops.getImage(camera, 0, 0, 200, 160, 255, 1, 2, static_cast<int>(buffer.size()),
                                  buffer.data(), &length);
        });
        std::this_thread::sleep_for(std::chrono::milliseconds(300));
        const double start = platform::monotonicSeconds();
        ops.abandonImage(1);
        fetch.join();
        total += platform::monotonicSeconds() - start;
        ops.abandonImage(0);
        if (result != 0) {
            state.SkipWithError("the fetch was not abandoned");
            break;
        }
    }
    state.counters["abandon_s"] = total / static_cast<double>(state.iterations());
}

}  // namespace

BENCHMARK(BM_DevcoreCameraGetImage1MiBAt460800)->Iterations(2)->Unit(benchmark::kSecond)->UseRealTime();
BENCHMARK(BM_DevcoreCameraAbandonSilentFetch)
    ->Arg(0)
    ->Arg(1)
    ->Iterations(5)
    ->Unit(benchmark::kSecond)
    ->UseRealTime();
