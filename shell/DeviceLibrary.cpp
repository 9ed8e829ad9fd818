/*
 * Holds the library in use in one atomic pointer, which starts at the built-in object; passing
 * null restores that default.
 */
#include "shell/DeviceLibrary.h"

#include <atomic>

#include "devlib/devcore/devcore.h"

void DeviceLibrary::closeAll() {
    devcoreCloseAll();
}

namespace {
DeviceLibrary g_coreLibrary;
std::atomic<DeviceLibrary*> g_library{&g_coreLibrary};
}  // namespace

DeviceLibrary& deviceLibrary() {
    return *g_library.load();
}
void setDeviceLibrary(DeviceLibrary* library) {
    g_library.store(library ? library : &g_coreLibrary);
}
