#pragma once
// Which page and which family flag a chosen station gets, the names Show Info gives the station
// types, and the rows of the station chooser: tables over the device class (0 IMU, 1 camera,
// 3 VSDP) and the station type code of the device's record.
#include <string>

enum class StationPageKind { None, Camera, Imu, Corrin, Brindle, Strixel };
enum class StationFamily { None, Tb2, Tb3, Tb2Pro, Corrin, Brindle };

struct StationPageChoice {
    StationPageKind page = StationPageKind::None;
    StationFamily family = StationFamily::None;
    bool operator==(const StationPageChoice&) const = default;
};

// The page of a device of that class and station type; types without a page give none.
StationPageChoice ChooseStationPage(int deviceClass, int stationType);

// Sets the family's flag (app/shared/AppGlobals.h); none sets nothing.
void SetStationFamilyFlag(StationFamily family);

// The name Show Info gives a station type, and whether the tool supports it.
struct StationTypeName {
    const char* name;
    bool supported;
};
StationTypeName NameOfStationType(int stationType);

// A row of the station chooser: "PORT %02d: IMU - (%s)" (or "Camera", "Strixel") with the COM
// number of the device's station slot and its model name.
std::string ChooserRowText(int deviceClass, int stationSlot, const std::string& modelName);

// The device a row stands for: the chooser lists the IMUs, then the cameras, then the VSDP
// devices, each in index order.
struct ChooserChoice {
    int deviceClass = 0;
    int index = 0;
    bool operator==(const ChooserChoice&) const = default;
};
ChooserChoice ChooserRowChoice(int row, int imuCount, int cameraCount);
