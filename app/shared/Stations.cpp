/*
 * Counts the detected stations from the status table, logging the error codes among them, and
 * names devices through a lookup that other code installs.
 */
#include "app/shared/Stations.h"

#include <mutex>

#include "app/shared/DriverErrorLog.h"

int g_stationStatus[kStationStatusCount] = {};
std::atomic<int> g_detectedStations{0};

namespace {
std::mutex g_lookupLock;
StationTypeLookup g_lookup;

const char* statusMessage(int code) {
    switch (code) {
        case 2:
            return "Unknown device error.";
        case 3:
            return "Descriptor not found error.";
        case 4:
            return "Unknown descriptor error.";
        case 5:
            return "Device missing error.";
        case 6:
            return "Device ignored error.";
        default:
            return nullptr;
    }
}
}  // namespace

int CountDetectedStations() {
    int count = 0;
    for (int code : g_stationStatus) {
        // Statuses 1, 0, 3 and 9 give a count of 3 and one logged line, for code 3; 1 and 9 count
        // without a message.
        if (code == 0) continue;
        ++count;  // error codes count as detected stations too
        if (const char* message = statusMessage(code)) LogDriverError(message);
    }
    g_detectedStations.store(count);
    return count;
}

void SetStationTypeLookup(StationTypeLookup lookup) {
    std::lock_guard guard(g_lookupLock);
    g_lookup = std::move(lookup);
}

std::string DeviceModelName(int index, int deviceClass) {
    StationTypeLookup lookup;
    {
        // The lookup is copied out so that it runs with the lock released: a slow one holds up no
        // other caller, and one that calls SetStationTypeLookup does not deadlock.
        std::lock_guard guard(g_lookupLock);
        lookup = g_lookup;
    }
    if (!lookup || (deviceClass != 0 && deviceClass != 3)) return "Unknown";
    return ModelNameForType(deviceClass, lookup(index, deviceClass));
}
