#include "app/shell/ShellServices.h"

#include <atomic>

namespace {
DeviceLibrary g_idleLibrary;
StationRoad g_idleRoad;
std::atomic<DeviceLibrary*> g_library{&g_idleLibrary};
std::atomic<StationRoad*> g_road{&g_idleRoad};
}  // namespace

DeviceLibrary& deviceLibrary() {
    return *g_library.load();
}
void setDeviceLibrary(DeviceLibrary* library) {
    // Null brings the idle object back, so deviceLibrary() can dereference the pointer without a
    // check.
    g_library.store(library ? library : &g_idleLibrary);
}
StationRoad& stationRoad() {
    return *g_road.load();
}
void setStationRoad(StationRoad* road) {
    g_road.store(road ? road : &g_idleRoad);
}
