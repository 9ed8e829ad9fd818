#include "cameratools/noise/NoiseTestThread.h"

#include <cstdio>
#include <optional>
#include <span>
#include <string>
#include <vector>

#include "app/shared/AppGlobals.h"
#include "app/shared/DriverErrorLog.h"
#include "app/shared/StatusLines.h"
#include "app/shared/TestSettings.h"
#include "cameratools/camera/CameraStation.h"
#include "cameratools/noise/NoiseComparison.h"
#include "cameratools/noise/NoiseRun.h"
#include "platform/clock.h"
#include "ui/Context.h"

std::atomic<int> g_noiseImageCount{2};
std::atomic<int> g_subsampleRate{3};
std::atomic<int> g_noiseTestsStarted{0};

namespace {

struct Frame {
    std::vector<unsigned char> bytes = std::vector<unsigned char>(kNoiseImageBufferSize);
    int length = 0;
    std::span<const unsigned char> received() const {
        return {bytes.data(), static_cast<std::size_t>(length > 0 ? length : 0)};
    }
};

// One uncompressed frame; a failed request is logged and the run goes on with what came back.
bool RequestFrame(Frame& frame) {
    const int result = g_cameraOps.getImage
                           ? g_cameraOps.getImage(FirstCameraHandle(), 0, 0, 1280, 1024, 255,
                                                  static_cast<uint16_t>(g_subsampleRate.load()), 2,
                                                  kNoiseImageBufferSize, frame.bytes.data(), &frame.length)
                           : 0;
    if (result == DEV_OK) return true;
    LogDriverError(CameraLastError());
    return false;
}

// A file that cannot be created is skipped.
void WriteBytes(const std::string& path, std::span<const unsigned char> bytes) {
    std::FILE* f = std::fopen(path.c_str(), "wb");
    if (!f) return;
    if (!bytes.empty()) std::fwrite(bytes.data(), 1, bytes.size(), f);
    std::fclose(f);
}

void WriteText(const std::string& path, const std::string& text) {
    std::FILE* f = std::fopen(path.c_str(), "w");
    if (!f) return;
    std::fputs(text.c_str(), f);
    std::fclose(f);
}

bool Cancelled() {
    if (!g_cancelTests) return false;
    ClearStatusLines(false);
    g_statusLines.set(3, "TESTS CANCELLED BY USER");
    g_testLoopEnded = true;
    return true;
}

// The size check of image one against image k; lengths far apart cut the run to one image.
void CheckSizes(const Frame& one, const Frame& other) {
    const NoiseSizeCheck check = CheckNoiseImageSizes(one.received().size(), other.received().size());
    if (!check.differ) return;
    g_statusLines.set(17, "TESTS FAILED");
    g_statusLines.set(10, "Images Different Sizes.");
    g_statusLines.set(11, "Sizes Close, Attempting Image Processing...");
    g_testStatus = 0;
    if (check.abort) {
        g_statusLines.set(11, "Sizes Very Different Aborting Further Tests...");
        g_noiseImageCount = 1;
    }
}

// Compares images one and two, writes the results and the difference images; true when the
// summed difference stays under the limit.
bool CompareAndReport(const Frame& one, const Frame& two, const Frame* three) {
    const auto a = one.received();
    const auto b = two.received();
    const NoiseComparison c = CompareNoiseImages(a, b);
    WriteText("Data/Images/imgNoiseResults.txt",
              NoiseResultsText(c, a.size(), b.size(), three ? three->received().size() : 0));
    const std::span<const unsigned char> third = three ? three->received() : std::span<const unsigned char>{};
    for (NoiseImage which :
         {NoiseImage::Difference, NoiseImage::Inverted, NoiseImage::Offset, NoiseImage::Amplified,
          NoiseImage::AmplifiedThird, NoiseImage::InvertedAmplified}) {
        if (which == NoiseImage::AmplifiedThird && !three) continue;
        WriteBytes(NoiseImageFile(which), NoiseDifferenceImage(which, a, b, third));
    }
    const NoiseVerdict verdict = JudgeNoise(c.sum, g_noiseErrorLimit);
    g_statusLines.set(8, verdict.errorLine);
    g_statusLines.set(17, verdict.resultLine);
    g_statusLines.set(9, verdict.savedLine);
    return verdict.passed;
}

}  // namespace

void NoiseTestThreadProc() {
    if (g_noiseImageCount == 0) g_noiseImageCount = 1;
    const int chosen = g_noiseImageCount;
    g_cancelTests = false;
    g_testLoopEnded = false;
    g_testStatus = 99;
    std::vector<Frame> frames(3);
    Frame& one = frames[0];
    Frame& two = frames[1];
    Frame& three = frames[2];

    if (Cancelled()) return;
    g_statusLines.set(15, "Retrieving Image One From Camera...");
    if (RequestFrame(one)) g_statusLines.set(4, "Image One Saved to 'Image001.bmp'.");
    if (Cancelled()) return;

    if (g_noiseImageCount > 1) {
        platform::sleepMilliseconds(kNoisePauseMs);
        g_statusLines.set(15, "Retrieving Image Two From Camera...");
        if (RequestFrame(two)) g_statusLines.set(5, "Image Two Saved to 'Image002.bmp'.");
        CheckSizes(one, two);
        if (Cancelled()) return;
    }
    if (g_noiseImageCount > 2) {
        platform::sleepMilliseconds(kNoisePauseMs);
        g_statusLines.set(15, "Retrieving Image Three From Camera...");
        if (RequestFrame(three)) g_statusLines.set(6, "Image Three Saved to 'Image003.bmp'.");
    }
    if (g_noiseImageCount == 3) CheckSizes(one, three);
    const int count = g_noiseImageCount;

    g_statusLines.set(15, "");
    if (one.length > 0) WriteBytes("Data/Images/Image001.bmp", one.received());
    if (two.length > 0 && count > 1) WriteBytes("Data/Images/Image002.bmp", two.received());
    if (three.length > 0 && count > 2) WriteBytes("Data/Images/Image003.bmp", three.received());
    if (Cancelled()) return;

    std::optional<bool> passed;
    if (count > 1 && one.length > 0 && two.length > 0)
        passed = CompareAndReport(one, two, count > 2 ? &three : nullptr);

    frames.clear();
    g_statusLines.set(3, "TESTS COMPLETE");
    g_testStatus = NoiseRunStatus(chosen, passed);
    g_testRunEnded = true;
}

void StartNoiseTestThread() {
    ui::startWorker([] { NoiseTestThreadProc(); });
}
