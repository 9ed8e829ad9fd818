// Pushed acquisition: asynchronous and synchronous reads and starts of pushing devices.
#include "devlib/devcore/devcore_internal.h"

int devcoreVsdpStart(DeviceHandle* handle) {
    return devcoreNotSupported(handle, &devcoreClass(CLASS_VSDP), DEVCORE_TYPE_VSDP, DEVCORE_TYPE_TAMBLIN,
                               "Can't start VSDP with supplied handle");
}

int devcoreVsdpRead(DeviceHandle* handle, VsdpData**) {
    return devcoreNotSupported(handle, &devcoreClass(CLASS_VSDP), DEVCORE_TYPE_VSDP, DEVCORE_TYPE_TAMBLIN,
                               "Can't read VSDP with supplied handle");
}
