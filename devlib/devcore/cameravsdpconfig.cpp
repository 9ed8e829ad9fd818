// Camera and VSDP configuration: camera settings by camera requests, VSDP settings by chip
// registers, the VSDP reply map and serial speed.
#include "devlib/devcore/devcore_internal.h"

// Answers camera and VSDP configuration requests by passing the handle to devcoreNotSupported,
// together with the device class, the accepted device types and the text for a handle that doesn't
// fit. The configuration, factory and compass arguments are unnamed and go no further, so a
// caller's structure keeps the contents it had before a get. The result of devcoreNotSupported is
// returned unchanged. No state is kept here and the calls may come in any order.
int devcoreCameraGetConfig(DeviceHandle* handle, CameraConfig&) {
    return devcoreNotSupported(handle, &devcoreClass(CLASS_CAMERAS), DEVCORE_TYPE_CAMERA, 0,
                               "Can't get camera config with supplied handle");
}

int devcoreCameraSetConfig(DeviceHandle* handle, const CameraConfig&) {
    return devcoreNotSupported(handle, &devcoreClass(CLASS_CAMERAS), DEVCORE_TYPE_CAMERA, 0,
                               "Can't set camera config with supplied handle");
}

int devcoreCameraGetFactoryConfig(DeviceHandle* handle, CameraFactoryConfig&) {
    return devcoreNotSupported(handle, &devcoreClass(CLASS_CAMERAS), DEVCORE_TYPE_CAMERA, 0,
                               "Can't get camera factory config with supplied handle");
}

int devcoreCameraSetFactoryConfig(DeviceHandle* handle, const CameraFactoryConfig&) {
    return devcoreNotSupported(handle, &devcoreClass(CLASS_CAMERAS), DEVCORE_TYPE_CAMERA, 0,
                               "Can't set camera factory config with supplied handle");
}

// The VSDP entries name two device types, plain VSDP and Tamblin, where the camera entries give
// one type and 0 for the second.
int devcoreVsdpGetConfig(DeviceHandle* handle, VsdpConfig&) {
    return devcoreNotSupported(handle, &devcoreClass(CLASS_VSDP), DEVCORE_TYPE_VSDP, DEVCORE_TYPE_TAMBLIN,
                               "Can't get VSDP config with supplied handle");
}

// The configuration is a non-const reference, as in chip.h, yet it comes back to the caller
// unmodified.
int devcoreVsdpSetConfig(DeviceHandle* handle, VsdpConfig&) {
    return devcoreNotSupported(handle, &devcoreClass(CLASS_VSDP), DEVCORE_TYPE_VSDP, DEVCORE_TYPE_TAMBLIN,
                               "Can't set VSDP config with supplied handle");
}

int devcoreVsdpGetFactoryConfig(DeviceHandle* handle, VsdpFactoryConfig&) {
    return devcoreNotSupported(handle, &devcoreClass(CLASS_VSDP), DEVCORE_TYPE_VSDP, DEVCORE_TYPE_TAMBLIN,
                               "Can't get VSDP factory config with supplied handle");
}

int devcoreVsdpSetFactoryConfig(DeviceHandle* handle, const VsdpFactoryConfig&) {
    return devcoreNotSupported(handle, &devcoreClass(CLASS_VSDP), DEVCORE_TYPE_VSDP, DEVCORE_TYPE_TAMBLIN,
                               "Can't set VSDP factory config with supplied handle");
}

// Uses the same failure text as devcoreVsdpGetConfig, so the message alone doesn't tell which of
// the two calls was given the handle.
int devcoreVsdpGetCompassCal(DeviceHandle* handle, CompassCal&) {
    return devcoreNotSupported(handle, &devcoreClass(CLASS_VSDP), DEVCORE_TYPE_VSDP, DEVCORE_TYPE_TAMBLIN,
                               "Can't get VSDP config with supplied handle");
}

int devcoreVsdpSetCompassCal(DeviceHandle* handle, const CompassCal&) {
    return devcoreNotSupported(handle, &devcoreClass(CLASS_VSDP), DEVCORE_TYPE_VSDP, DEVCORE_TYPE_TAMBLIN,
                               "Can't set compass calibration with supplied handle");
}

int devcoreSetVsdpConfig(VsdpConfig&, DeviceRecord*) {
    return 1;
}

int devcoreWriteCameraRegisters(DeviceRecord*, const int*, int, int, int) {
    return 1;
}
