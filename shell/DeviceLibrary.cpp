#include "shell/DeviceLibrary.h"

#include <atomic>

namespace {
DeviceLibrary g_idleLibrary;
std::atomic<DeviceLibrary*> g_library{&g_idleLibrary};
}  // namespace

DeviceLibrary& deviceLibrary() {
    return *g_library.load();
}
void setDeviceLibrary(DeviceLibrary* library) {
    g_library.store(library ? library : &g_idleLibrary);
}
