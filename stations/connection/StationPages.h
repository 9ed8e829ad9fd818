#pragma once
// Which page and which family flag a chosen station gets, and the rows of the station chooser,
// by the device class (0 IMU, 1 camera, 3 VSDP); what an IMU's station type gives is in
// app/shared/StationKinds.h (the names Show Info gives the types too).
#include <string>

#include "app/shared/StationKinds.h"

// The page of a device of that class and station type; types without a page give none.
StationPageChoice ChooseStationPage(int deviceClass, int stationType);

// Sets the family's flag (app/shared/AppGlobals.h); none sets nothing.
void SetStationFamilyFlag(StationFamily family);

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
