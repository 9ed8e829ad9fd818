// Camera operations: the operation exchange, images and firmware by XMODEM, and the camera's
// reads and starts.
#include "devlib/devcore/devcore_internal.h"

// Answers the camera calls with the shared not-supported result, passing on the handle, the camera
// class and a text naming the refused action. No parameter but the handle is used, so output
// references and buffers keep what the caller had in them. Several of these functions are also
// defined with the same signatures in camera/camera.cpp, so a program can link only one of the two
// sets.
int devcoreCameraRead(DeviceHandle* handle, CameraData&) {
    return devcoreNotSupported(handle, &devcoreClass(CLASS_CAMERAS), DEVCORE_TYPE_CAMERA, 0,
                               "Can't read camera with supplied handle");
}

int devcoreCameraStart(DeviceHandle* handle, int, int, int, const uint16_t*) {
    return devcoreNotSupported(handle, &devcoreClass(CLASS_CAMERAS), DEVCORE_TYPE_CAMERA, 0,
                               "Can't start camera with supplied handle");
}

int devcoreCameraGetMemory(DeviceHandle* handle, int, int, uint8_t*) {
    return devcoreNotSupported(handle, &devcoreClass(CLASS_CAMERAS), DEVCORE_TYPE_CAMERA, 0,
                               "Can't get camera memory with supplied handle");
}

int devcoreCameraSetMemory(DeviceHandle* handle, int, int, const uint8_t*) {
    return devcoreNotSupported(handle, &devcoreClass(CLASS_CAMERAS), DEVCORE_TYPE_CAMERA, 0,
                               "Can't set camera memory with supplied handle");
}

// Neither the buffer nor the length is written, so the caller must go by the result and not by the
// length.
int devcoreCameraGetImage(DeviceHandle* handle, int, int, int, int, int, int, int, int, uint8_t*, int*) {
    return devcoreNotSupported(handle, &devcoreClass(CLASS_CAMERAS), DEVCORE_TYPE_CAMERA, 0,
                               "Can't get camera image with supplied handle");
}

int devcoreCameraPutImage(DeviceHandle* handle, const uint8_t*, int) {
    return devcoreNotSupported(handle, &devcoreClass(CLASS_CAMERAS), DEVCORE_TYPE_CAMERA, 0,
                               "Can't put camera image with supplied handle");
}

int devcoreCameraReprogram(DeviceHandle* handle, const char*) {
    return devcoreNotSupported(handle, &devcoreClass(CLASS_CAMERAS), DEVCORE_TYPE_CAMERA, 0,
                               "Can't reprogram camera with supplied handle");
}

// A null handle is passed on like any other; no camera is looked up or selected here.
int devcoreCameraStop(DeviceHandle* handle) {
    return devcoreNotSupported(handle, &devcoreClass(CLASS_CAMERAS), DEVCORE_TYPE_CAMERA, 0,
                               "Can't stop camera with supplied handle");
}
