// The image viewer at 460800 baud: a continuous cycle (fetch, store, convert, show) against the
// 320 x 256 fixture's transfer time at line rate, and the conversion alone (write to show).
#include <benchmark/benchmark.h>

#include <chrono>
#include <cmath>
#include <filesystem>
#include <memory>
#include <span>

#include "cameratools/viewer/DLG_ImageViewer.h"
#include "cameratools/viewer/FrameFiles.h"
#include "cameratools/viewer/ImageConversion.h"
#include "res/ResourceIds.h"
#include "tests/cameratools/StandInCamera.h"

namespace {

constexpr double kBaud = 460800;

// What the frame's XMODEM transfer takes at line rate: 133-byte blocks of 128 data bytes, an
// acknowledgement per block and the end of transfer, ten bits a byte.
double TransferSeconds(std::size_t bytes) {
    const double blocks = std::ceil(bytes / 128.0);
    return (blocks * (133 + 1) + 2) * 10 / kBaud;
}

struct Folder {
    Folder() : cwd(dir.path()) { std::filesystem::create_directories(dir.file("Data/Images")); }
    tbtest::TempDir dir;
    tbtest::CwdGuard cwd;
};

void BM_ConversionWriteToShow(benchmark::State& state) {
    Folder folder;
    const std::string jpeg = camtest::Fixture("halves_grey.jpg");
    const std::span<const unsigned char> frame(reinterpret_cast<const unsigned char*>(jpeg.data()),
                                               jpeg.size());
    ImageConversion conversion;
    for (auto _ : state) {
        ShownFrame shown = StoreAndConvertFrame(conversion, frame, DLG_ImageViewer::kPictureWidth,
                                                DLG_ImageViewer::kPictureHeight);
        if (!shown.picture) state.SkipWithError(shown.failure.c_str());
        benchmark::DoNotOptimize(shown);
    }
    state.counters["transfer_ms"] = TransferSeconds(jpeg.size()) * 1000;
}
BENCHMARK(BM_ConversionWriteToShow)->Unit(benchmark::kMillisecond);

// Continuous mode over the headless windows: each iteration is one shown frame.
void BM_ContinuousCycle(benchmark::State& state) {
    Folder folder;
    res::registerAll();
    ResetCameraStationForTests();
    CreateDriverErrorLog();
    camtest::StandInCamera camera;
    camtest::CameraSwap swap(camera);
    const std::string jpeg = camtest::Fixture("halves_grey.jpg");
    const double transfer = TransferSeconds(jpeg.size());
    camera.lastFetch = {DEV_OK, jpeg, static_cast<int>(std::lround(transfer * 1000))};
    camera.config.shutterMode = 2;
    camera.config.exposure = 0.005;
    ui::headless::Session session;
    DLG_ImageViewer dlg;
    session.start([&] { dlg.doModal(); });
    session.robot().waitUntil([&] { return dlg.isCreated(); });
    session.robot().settle();
    session.robot().click(dlg, IDC_IV_CONTINUOUS);
    auto shown = [&] { return session.onUi([&] { return dlg.control(IDC_IV_PICTURE).bitmapCount(); }); };
    session.robot().waitUntil([&] { return shown() >= 1; });
    int frames = 0;
    const auto begin = std::chrono::steady_clock::now();
    for (auto _ : state) {
        const int before = shown();
        while (shown() == before) std::this_thread::sleep_for(std::chrono::microseconds(200));
        ++frames;
    }
    const double seconds = std::chrono::duration<double>(std::chrono::steady_clock::now() - begin).count();
    state.counters["cycle_ms"] = seconds / frames * 1000;
    state.counters["transfer_ms"] = transfer * 1000;
    state.counters["ratio"] = seconds / frames / transfer;
    session.onUi([&] { dlg.OnCloseButton(); });
    session.robot().waitUntil([&] { return session.finished(); });
}
BENCHMARK(BM_ContinuousCycle)->Unit(benchmark::kMillisecond)->Iterations(60);

}  // namespace
