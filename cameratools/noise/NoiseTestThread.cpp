/*
 * Runs the noise test from start to end on one worker: fetch up to three frames, check their
 * lengths, store them, compare the first two and publish the outcome. Control passes through
 * globals: g_noiseImageCount says how many frames to take and can be lowered on the way,
 * g_cancelTests is polled between steps, and the status lines and test flags carry progress out. A
 * failed request or an unstored file doesn't stop the run, but an unstored file makes it fail.
 */
#include "cameratools/noise/NoiseTestThread.h"

#include <optional>
#include <span>
#include <string>
#include <vector>

#include "app/shared/AppGlobals.h"
#include "app/shared/DriverErrorLog.h"
#include "app/shared/StatusLines.h"
#include "app/shared/TestSettings.h"
#include "cameratools/camera/CameraFiles.h"
#include "cameratools/camera/CameraStation.h"
#include "cameratools/noise/NoiseComparison.h"
#include "cameratools/noise/NoiseRun.h"
#include "platform/clock.h"
#include "ui/Context.h"

// Not just an input: CheckSizes sets it to 1 to cut a run short, so it may not hold the chosen
// count afterwards.
std::atomic<int> g_noiseImageCount{2};
std::atomic<int> g_subsampleRate{3};
std::atomic<int> g_noiseTestsStarted{0};

namespace {

struct Frame {
    std::vector<unsigned char> bytes = std::vector<unsigned char>(kNoiseImageBufferSize);
    int length = 0;
    std::span<const unsigned char> received() const {
        // A negative length is taken as an empty frame, so the cast cannot turn it into a huge
        // size.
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

// A file of the run that cannot be created or written is skipped and the run goes on; the driver
// error log says which and why, and the caller names it in the status lines.
bool StoreRunFile(const std::string& path, std::span<const unsigned char> bytes) {
    const StoredFile stored = StoreCameraFile(path, bytes);
    if (!stored.written()) LogDriverError(stored.failure);
    return stored.written();
}

// Polled between the steps of the run. True means the cancelled end has already been reported, so
// the caller has to return at once without setting the normal end's flags.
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
    // Stands only for lengths 1 to 1000 apart; the abort case below overwrites the same line.
    g_statusLines.set(11, "Sizes Close, Attempting Image Processing...");
    g_testStatus = 0;
    if (check.abort) {
        g_statusLines.set(11, "Sizes Very Different Aborting Further Tests...");
        // NoiseTestThreadProc reads the count again after each check, so this skips a third
        // request and the comparison, and keeps the later images from being stored.
        g_noiseImageCount = 1;
    }
}

// Compares images one and two, writes the results and the difference images; true when the
// summed difference stays under the limit. A file not stored clears allStored.
bool CompareAndReport(const Frame& one, const Frame& two, const Frame* three, bool& allStored) {
    // Both spans look into the frames' own buffers, so the frames must stay alive until this
    // function returns.
    const auto a = one.received();
    const auto b = two.received();
    const NoiseComparison c = CompareNoiseImages(a, b);
    std::optional<std::string> unsaved;
    auto store = [&](const std::string& path, std::span<const unsigned char> bytes) {
        if (!StoreRunFile(path, bytes) && !unsaved) unsaved = NoiseUnsavedLine(path);
    };
    const std::string results = NoiseResultsText(c, a.size(), b.size(), three ? three->received().size() : 0);
    store(kNoiseResultsFile, {reinterpret_cast<const unsigned char*>(results.data()), results.size()});
    const std::span<const unsigned char> third = three ? three->received() : std::span<const unsigned char>{};
    for (NoiseImage which :
         {NoiseImage::Difference, NoiseImage::Inverted, NoiseImage::Offset, NoiseImage::Amplified,
          NoiseImage::AmplifiedThird, NoiseImage::InvertedAmplified}) {
        // Without a third image there is nothing to subtract, so no noiseImage05.bmp is written in
        // a two-image run.
        if (which == NoiseImage::AmplifiedThird && !three) continue;
        // The temporary picture lives until store returns, which is long enough for the span made
        // from it.
        store(NoiseImageFile(which), NoiseDifferenceImage(which, a, b, third));
    }
    const NoiseVerdict verdict = JudgeNoise(c.sum, g_noiseErrorLimit);
    g_statusLines.set(8, verdict.errorLine);
    g_statusLines.set(17, verdict.resultLine);
    // The line claims the images were saved only when every store in this function succeeded.
    g_statusLines.set(9, unsaved ? *unsaved : verdict.savedLine);
    if (unsaved) allStored = false;
    return verdict.passed;
}

}  // namespace

void NoiseTestThreadProc() {
    if (g_noiseImageCount == 0) g_noiseImageCount = 1;
    // Kept apart from the global because a size check may lower that to 1. NoiseRunStatus needs
    // the original choice to tell a single-image run (2) from a run that was cut short (0).
    const int chosen = g_noiseImageCount;
    // Cleared before the first poll, so a cancel left over from earlier does not end this run.
    g_cancelTests = false;
    g_testLoopEnded = false;
    g_testStatus = 99;
    // Three buffers of 5,000,000 bytes each, held on the heap. The references below stay valid as
    // long as the vector is not resized or cleared.
    std::vector<Frame> frames(3);
    Frame& one = frames[0];
    Frame& two = frames[1];
    Frame& three = frames[2];

    if (Cancelled()) return;
    g_statusLines.set(15, "Retrieving Image One From Camera...");
    // Nothing is on disk yet: the files are written after the last fetch, and storeImage replaces
    // this line if that fails.
    if (RequestFrame(one)) g_statusLines.set(4, "Image One Saved to 'Image001.bmp'.");
    if (Cancelled()) return;

    if (g_noiseImageCount > 1) {
        platform::sleepMilliseconds(kNoisePauseMs);
        g_statusLines.set(15, "Retrieving Image Two From Camera...");
        if (RequestFrame(two)) g_statusLines.set(5, "Image Two Saved to 'Image002.bmp'.");
        // Checked even when the request failed. An empty second frame against a first of more than
        // 1000 bytes counts as very different and cuts the run to one image.
        CheckSizes(one, two);
        if (Cancelled()) return;
    }
    // Reads the global again, not chosen, so a cut by the check above also skips the third
    // request.
    if (g_noiseImageCount > 2) {
        platform::sleepMilliseconds(kNoisePauseMs);
        g_statusLines.set(15, "Retrieving Image Three From Camera...");
        if (RequestFrame(three)) g_statusLines.set(6, "Image Three Saved to 'Image003.bmp'.");
    }
    if (g_noiseImageCount == 3) CheckSizes(one, three);
    // Taken after the last size check, so storing and comparing both follow the same, possibly
    // reduced, count.
    const int count = g_noiseImageCount;

    g_statusLines.set(15, "");
    bool allStored = true;
    // An image not stored is named in the line that said it was saved.
    auto storeImage = [&](const Frame& frame, const char* path, int line) {
        if (StoreRunFile(path, frame.received())) return;
        allStored = false;
        g_statusLines.set(line, NoiseUnsavedLine(path));
    };
    if (one.length > 0) storeImage(one, "Data/Images/Image001.bmp", 4);
    if (two.length > 0 && count > 1) storeImage(two, "Data/Images/Image002.bmp", 5);
    if (three.length > 0 && count > 2) storeImage(three, "Data/Images/Image003.bmp", 6);
    // The last point where a cancel is honoured; images already stored stay on disk.
    if (Cancelled()) return;

    // Stays empty when nothing is compared, which NoiseRunStatus treats differently from a failed
    // comparison only for a run chosen as a single image.
    std::optional<bool> passed;
    if (count > 1 && one.length > 0 && two.length > 0)
        passed = CompareAndReport(one, two, count > 2 ? &three : nullptr, allStored);

    // Frees the large buffers; one, two and three must not be used from here on.
    frames.clear();
    g_statusLines.set(3, "TESTS COMPLETE");
    // Written after CompareAndReport, so a lost file overrides a verdict of passed on the same
    // line.
    if (!allStored) g_statusLines.set(17, kNoiseFailedLine);
    g_testStatus = NoiseRunStatus(chosen, passed, allStored);
    // Set last: whoever sees the run ended then finds the final g_testStatus already in place.
    g_testRunEnded = true;
}

void StartNoiseTestThread() {
    // The lambda captures nothing, so the run does not depend on any window staying alive.
    ui::startWorker([] { NoiseTestThreadProc(); });
}
