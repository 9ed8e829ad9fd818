/*
 * Holds the chooser's text and row arithmetic and the choice of page and family flag, all driven
 * by the device class number. ChooserRowText builds what the user sees, and ChooserRowChoice
 * reverses the row position without looking at that text.
 */
#include "stations/connection/StationPages.h"

#include <cstdio>

#include "app/shared/AppGlobals.h"

namespace {
constexpr int kImuClass = 0, kCameraClass = 1, kVsdpClass = 3;
}  // namespace

// The station type t matters just for IMUs; an unknown class gives a default-constructed choice.
StationPageChoice ChooseStationPage(int deviceClass, int t) {
    if (deviceClass == kCameraClass) return {StationPageKind::Camera, StationFamily::None};
    if (deviceClass == kVsdpClass) return {StationPageKind::Strixel, StationFamily::None};
    if (deviceClass != kImuClass) return {};
    return StationPageOfImuType(t);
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

// Slots count from 0 and ports from 1: slot 0 of an IMU gives "PORT 01: IMU - (model)".
std::string ChooserRowText(int deviceClass, int stationSlot, const std::string& modelName) {
    const char* kind = deviceClass == kCameraClass ? "Camera" : deviceClass == kVsdpClass ? "Strixel" : "IMU";
    char port[32];
    std::snprintf(port, sizeof port, "PORT %02d: ", stationSlot + 1);
    return port + std::string(kind) + " - (" + modelName + ")";
}

// With 2 IMUs and 1 camera, row 1 is IMU 1, row 2 is camera 0 and row 3 is VSDP 0. The range is
// not checked here, so the caller must pass a row that exists.
ChooserChoice ChooserRowChoice(int row, int imuCount, int cameraCount) {
    if (row < imuCount) return {kImuClass, row};
    if (row < imuCount + cameraCount) return {kCameraClass, row - imuCount};
    return {kVsdpClass, row - imuCount - cameraCount};
}
