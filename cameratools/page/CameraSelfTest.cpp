// The camera self test: the camera's test pattern fetched as a small uncompressed picture,
// stored as the camera sent it, read back and compared with the reference picture, then the
// camera's versions against the expected ones. It runs on the self-test worker, on a page
// object without a window.
#include <algorithm>
#include <optional>
#include <span>
#include <string>
#include <vector>

#include "app/shared/AppErrors.h"
#include "app/shared/AppGlobals.h"
#include "app/shared/DriverErrorLog.h"
#include "app/shared/StatusLines.h"
#include "app/shared/TestSettings.h"
#include "cameratools/TAB_LUMO2.h"
#include "cameratools/camera/CameraFiles.h"
#include "cameratools/camera/CameraStation.h"
#include "cameratools/imager/ImagerRegister.h"
#include "cameratools/page/PictureComparison.h"
#include "cameratools/page/TestPattern.h"
#include "res/CodeBitmaps.h"
#include "ui/draw/Bitmap.h"

namespace {

constexpr char kErrorsGeneratedLine[] = "Errors Were Generated (See DriverErrorLog.txt)";

void WriteImagerRegister(uint16_t number, uint16_t value) {
    const uint8_t bytes[2] = {static_cast<uint8_t>(value & 0xFF), static_cast<uint8_t>(value >> 8)};
    if (g_cameraOps.setMemory)
        g_cameraOps.setMemory(CurrentCameraHandle(), ImagerRegisterAddress(number), 2, bytes);
}

// The stored picture read back; a file that cannot be read says why in the driver error log.
std::optional<ui::Bitmap> LoadTestImage() {
    std::vector<unsigned char> file;
    std::string failure;
    if (ReadCameraFile(TAB_LUMO2::kTestImageFile, kSelfTestBufferSize, file, failure))
        return ui::Bitmap::decodeBmp(file);
    LogDriverError(failure);
    return std::nullopt;
}

}  // namespace

void TAB_LUMO2::SetTestPattern() {
    for (const TestPatternRegister& r :
         TestPatternRegisters(static_cast<uint16_t>(g_testPatternValue.load())))
        WriteImagerRegister(r.number, r.pattern);
}

void TAB_LUMO2::ClearTestPattern() {
    for (const TestPatternRegister& r :
         TestPatternRegisters(static_cast<uint16_t>(g_testPatternValue.load())))
        WriteImagerRegister(r.number, r.normal);
}

void TAB_LUMO2::RunCameraSelfTest(const ReportLineWriter& report) {
    if (g_reportEnabled > 0 && report) report("\nInitializing Camera Self-Tests...");
    const int passed = CameraSelfTest(report);
    g_testStatus = passed;
    if (!passed) ++g_failureCount;
}

int TAB_LUMO2::CameraSelfTest(const ReportLineWriter& report) {
    auto reportLine = [&](const std::string& text) {
        if (g_reportEnabled > 0 && report) report(text);
    };
    // A failure's status line and report line; the test pattern goes off on every way out.
    auto fail = [&](const std::string& reason) {
        ClearTestPattern();
        g_statusLines.set(5, "CAMERA SELF-TESTS FAILED" + reason);
        reportLine(">>CAMERA SELF-TESTS FAILED" + reason);
        return 0;
    };

    g_testRunEnded = false;
    reportLine(">>FULL CAMERA CHECK");
    SetTestPattern();

    std::vector<uint8_t> buffer(kSelfTestBufferSize, 0);
    int n = 0;
    const int fetched = g_cameraOps.getImage
                            ? g_cameraOps.getImage(CurrentCameraHandle(), 0, 0, 200, 160, 255, 1, 2,
                                                   static_cast<int>(kSelfTestBufferSize), buffer.data(), &n)
                            : 0;
    if (fetched != DEV_OK) {
        g_statusLines.set(10, kErrorsGeneratedLine);
        LogDriverError(CameraLastError());
    }
    n = std::clamp(n, 0, static_cast<int>(kSelfTestBufferSize));

    // Written in every run, empty when nothing came, so no earlier run's picture is left in it.
    const std::span<const unsigned char> received(buffer.data(), static_cast<std::size_t>(n));
    const StoredFile stored = StoreCameraFile(kTestImageFile, received);
    if (stored.outcome == StoredFile::NotCreated) ApplicationErrorExit();
    // A picture stored short is no fault of the camera's: the log says so before it is judged.
    if (!stored.written()) {
        g_statusLines.set(10, kErrorsGeneratedLine);
        LogDriverError(stored.failure);
    }

    // Nothing received counts as every byte wrong; an empty file is no picture to load. A picture
    // not stored leaves an earlier run's in the file, which is not this camera's to be judged by.
    int count = kNothingReceivedCount;
    if (n > 0) {
        const std::optional<ui::Bitmap> picture = stored.written() ? LoadTestImage() : std::nullopt;
        if (!picture) return fail(": Unable to load test image");
        const std::optional<ui::Bitmap> reference = res::loadBitmap(IDB_CAMERA_REFERENCE);
        if (!reference) return fail(": Error loading standard image");
        count = CountInvalidBytes(picture->bits(), reference->bits(), static_cast<std::size_t>(n));
    }
    reportLine(">>Total Invalid Bytes = [" + std::to_string(count) + "]");
    ClearTestPattern();

    const CameraInfo& info = CurrentCameraRecord();
    const int expectedFirmware = g_expectedCameraFirmware;
    const int expectedVersion = g_expectedCameraVersion;
    auto versionFail = [&](const std::string& reason) {
        g_statusLines.set(5, "CAMERA SELF-TESTS FAILED" + reason);
        reportLine(">>CAMERA SELF-TESTS FAILED" + reason);
        return 0;
    };
    if (expectedFirmware >= 0 && expectedFirmware != info.firmwareVersion)
        return versionFail(": Camera firmware revision does not match");
    if (expectedVersion >= 0 && expectedVersion != info.header.firmwareBuild)
        return versionFail(": Camera device version does not match");
    if (count == 0) {
        g_statusLines.set(5, "CAMERA SELF-TESTS PASSED");
        reportLine(">>CAMERA SELF-TESTS PASSED");
        return 1;
    }
    return versionFail("");
}
