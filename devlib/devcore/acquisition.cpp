// Data acquisition and reply decoding: polled reads of IMUs, URMs and joysticks and the
// decoding of their samples.
#include "devlib/devcore/devcore_internal.h"

int devcoreImuRead(DeviceHandle* handle, ImuData**) {
    return devcoreNotSupported(handle, &devcoreClass(CLASS_IMUS), DEVCORE_TYPE_IMU, 0,
                               "Can't read IMU with supplied handle");
}

int devcoreImuCycleComplete() {
    return 1;
}

int devcoreUrmRead(DeviceHandle* handle, UrmData**) {
    return devcoreNotSupported(handle, &devcoreClass(CLASS_URMS), DEVCORE_TYPE_URM, DEVCORE_TYPE_SURM,
                               "Can't read URM with supplied handle");
}

int devcoreJoystickRead(DeviceHandle* handle, JoystickData**) {
    return devcoreNotSupported(handle, &devcoreClass(CLASS_JOYSTICKS), DEVCORE_TYPE_JOYSTICK, 0,
                               "Can't read joystick with supplied handle");
}
