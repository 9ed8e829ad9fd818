/*
 * Holds the configuration and measurement records the camera tools share, looks up handles and
 * information records by station, and converts between the configuration's stored units and
 * shutter milliseconds or plain gain.
 */
#include "cameratools/camera/CameraStation.h"

#include <algorithm>
#include <cmath>

CameraConfig g_cameraConfig{};
CameraData g_cameraData{};

namespace {

// Clamped so that a station number outside the tables still lands on a slot: -1 gives slot 0.
int stationIndex() {
    return std::clamp(g_currentStation.load(), 0, kMaxDevicesPerClass - 1);
}

}  // namespace

DeviceHandle* CurrentCameraHandle() {
    return g_cameraHandles[stationIndex()];
}

const CameraInfo& CurrentCameraRecord() {
    return g_cameraInfo[stationIndex()];
}

DeviceHandle* FirstCameraHandle() {
    return g_cameraHandles[0];
}

const char* CameraLastError() {
    const char* text = g_cameraOps.lastError ? g_cameraOps.lastError() : nullptr;
    return text ? text : "";
}

double ConfigShutterMs(const CameraConfig& c) {
    return c.exposure * 1000.0;
}

double ConfigGain(const CameraConfig& c) {
    return c.reg121 / 1000.0;
}

void SetConfigShutterMs(CameraConfig& c, double shutterMs) {
    c.exposure = shutterMs / 1000.0;
}

// Rounds to the nearest thousandth, so 1.5 is stored as 1500 and ConfigGain gives 1.5 back; a
// negative gain is stored as 0.
void SetConfigGain(CameraConfig& c, double gain) {
    // The register is 16 bits: a gain past 65.535 (the noise tests take any value) is cut there.
    c.reg121 = static_cast<uint16_t>(std::clamp(std::lround(gain * 1000.0), 0L, 65535L));
}

void ResetCameraStationForTests() {
    g_cameraConfig = CameraConfig{};
    g_cameraData = CameraData{};
}
