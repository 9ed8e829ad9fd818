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
        if (code == 0) continue;
        ++count;  // error codes count as detected stations too
        if (const char* message = statusMessage(code)) LogDriverError(message);
    }
    g_detectedStations.store(count);
    return count;
}

std::string ModelNameForType(int deviceClass, int t) {
    if (deviceClass == 0) {
        if (t == 7) return "Ardent-10";
        if (t == 20 || t == 21) return "Lumo";
        if (t == 50) return "WV";
        if (t == 51) return "QW";
        if (t == 54) return "RN3";
        if (t == 55) return "Halden";
        if (t >= 56 && t <= 58) return "TB2+";
        if (t == 59) return "Tamblin BT";
        if (t == 60 || t == 61) return "TB2 Pro";
        if (t == 62) return "TB3";
        if (t == 63) return "TB3 Pen";
        if ((t >= 70 && t <= 75) || t == 99) return "Corrin";
        if ((t >= 100 && t <= 103) || t == 129) return "Brindle";
        if (t == 128) return "Mev Quill";
    } else if (deviceClass == 3) {
        if (t == 128) return "Quill";
        if (t == 130) return "Sliver";
        if (t == 131) return "TB4";
    }
    return "Unknown";
}

void SetStationTypeLookup(StationTypeLookup lookup) {
    std::lock_guard guard(g_lookupLock);
    g_lookup = std::move(lookup);
}

std::string DeviceModelName(int index, int deviceClass) {
    StationTypeLookup lookup;
    {
        std::lock_guard guard(g_lookupLock);
        lookup = g_lookup;
    }
    if (!lookup || (deviceClass != 0 && deviceClass != 3)) return "Unknown";
    return ModelNameForType(deviceClass, lookup(index, deviceClass));
}
