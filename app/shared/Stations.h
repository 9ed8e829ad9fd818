#pragma once
// Counts and names of the stations that the device library detected.
#include <atomic>
#include <functional>
#include <string>

#include "app/shared/StationKinds.h"

inline constexpr int kStationStatusCount = 255;

// Station status codes from the device library (it fills the first 160; the rest stay 0).
extern int g_stationStatus[kStationStatusCount];
extern std::atomic<int> g_detectedStations;

// Counts the non-zero entries of g_stationStatus into g_detectedStations and returns it; codes
// 2 to 6 also add their message to the driver error log, one line per station in order.
int CountDetectedStations();

// The station type code of the device at an index within its class, from its information
// record; installed by the connection code that owns those records. Without it every device is
// "Unknown".
using StationTypeLookup = std::function<int(int index, int deviceClass)>;
void SetStationTypeLookup(StationTypeLookup lookup);

// The chooser's model name of that device (ModelNameForType, app/shared/StationKinds.h).
std::string DeviceModelName(int index, int deviceClass);
