// Start operations: the polled, asynchronous and synchronous starts of IMUs and URMs, and the
// joystick's aux data.
#include "devlib/devcore/devcore_internal.h"

// Answers the starts of IMUs and URMs and the joystick's aux write with a refusal built from the
// handle, the class, the accepted types and an error text. No start mode, beacon list or aux data
// is read.
int devcoreImuStart(DeviceHandle* handle) {
    return devcoreNotSupported(handle, &devcoreClass(CLASS_IMUS), DEVCORE_TYPE_IMU, 0,
                               "Can't start IMU with supplied handle");
}

// URMs come in two device types, so both are passed; the IMU and joystick calls put 0 in the
// second place.
int devcoreUrmStart(DeviceHandle* handle, int) {
    return devcoreNotSupported(handle, &devcoreClass(CLASS_URMS), DEVCORE_TYPE_URM, DEVCORE_TYPE_SURM,
                               "Can't start URM with supplied handle");
}

int devcoreUrmStartBeacons(DeviceHandle* handle, int, const int*) {
    return devcoreNotSupported(handle, &devcoreClass(CLASS_URMS), DEVCORE_TYPE_URM, DEVCORE_TYPE_SURM,
                               "Can't start URM with supplied handle");
}

int devcoreWriteAux(DeviceHandle* handle, const uint8_t*) {
    return devcoreNotSupported(handle, &devcoreClass(CLASS_JOYSTICKS), DEVCORE_TYPE_JOYSTICK, 0,
                               "Can't write aux data with supplied handle");
}
