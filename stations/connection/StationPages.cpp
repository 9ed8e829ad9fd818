#include "stations/connection/StationPages.h"

#include <cstdio>

#include "app/shared/AppGlobals.h"

namespace {
constexpr int kImuClass = 0, kCameraClass = 1, kVsdpClass = 3;

bool within(int t, int first, int last) {
    return t >= first && t <= last;
}
}  // namespace

StationPageChoice ChooseStationPage(int deviceClass, int t) {
    if (deviceClass == kCameraClass) return {StationPageKind::Camera, StationFamily::None};
    if (deviceClass == kVsdpClass) return {StationPageKind::Strixel, StationFamily::None};
    if (deviceClass != kImuClass) return {};
    if (t == 62 || t == 21) return {StationPageKind::Imu, StationFamily::Tb3};
    if (within(t, 55, 59)) return {StationPageKind::Imu, StationFamily::Tb2};
    if (t == 60 || t == 61) return {StationPageKind::Imu, StationFamily::Tb2Pro};
    if (within(t, 70, 99)) return {StationPageKind::Corrin, StationFamily::Corrin};
    if (within(t, 100, 129)) return {StationPageKind::Brindle, StationFamily::Brindle};
    return {};
}

void SetStationFamilyFlag(StationFamily family) {
    switch (family) {
        case StationFamily::Tb2:
            g_familyTb2 = true;
            break;
        case StationFamily::Tb3:
            g_familyTb3 = true;
            break;
        case StationFamily::Tb2Pro:
            g_familyTb2Pro = true;
            break;
        case StationFamily::Corrin:
            g_familyCorrin = true;
            break;
        case StationFamily::Brindle:
            g_familyBrindle = true;
            break;
        case StationFamily::None:
            break;
    }
}

StationTypeName NameOfStationType(int t) {
    if (t == 21) return {"LUMERET", true};
    if (t == 20) return {"Unsupported Device (Lumo 1)", false};
    if (t == 62) return {"TAMBLIN 3", true};
    if (t == 60 || t == 61) return {"TAMBLIN 2", true};
    if (within(t, 56, 58)) return {"TB2+", true};
    if (t == 59) return {"Tamblin BT", true};
    if (within(t, 70, 99)) return {"VT-310 CORRIN", true};
    if (within(t, 100, 127) || t == 129) return {"VT-310 BRINDLE", true};
    if (t == 128) return {"VT-520 QUILL", true};
    if (t == 55) return {"HALDEN", true};
    return {"Unsupported Device", false};
}

std::string ChooserRowText(int deviceClass, int stationSlot, const std::string& modelName) {
    const char* kind = deviceClass == kCameraClass ? "Camera" : deviceClass == kVsdpClass ? "Strixel" : "IMU";
    char port[32];
    std::snprintf(port, sizeof port, "PORT %02d: ", stationSlot + 1);
    return port + std::string(kind) + " - (" + modelName + ")";
}

ChooserChoice ChooserRowChoice(int row, int imuCount, int cameraCount) {
    if (row < imuCount) return {kImuClass, row};
    if (row < imuCount + cameraCount) return {kCameraClass, row - imuCount};
    return {kVsdpClass, row - imuCount - cameraCount};
}
