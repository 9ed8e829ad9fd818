// Radio link operations: link status, channel, power and gain, swap, test, sleep and wake,
// battery and signal, the link information, and the receiver's serial speed.
#include "devlib/devcore/devcore_internal.h"

// Answers the radio link calls with a refusal. An operation that gets a device handle passes it to
// devcoreNotSupported with the links class, the link type and its own error text, while the port
// operations have no handle and name only the class. Output pointers are not written, so the
// caller's variables keep their old values.
int devcoreGetLinkStatus(DeviceHandle* handle, int*, uint16_t*) {
    return devcoreNotSupported(handle, &devcoreClass(CLASS_LINKS), DEVCORE_TYPE_LINK, 0,
                               "Can't get link status with supplied handle");
}

// The old error is cleared first, so what the caller reads afterwards belongs to this call. Port
// and channel are not looked at, so no value of theirs changes the answer.
int devcoreSetPortChannel(int, int) {
    devcoreClearError();
    return devcoreNotSupportedFor(&devcoreClass(CLASS_LINKS));
}

int devcoreSwapLinks(DeviceHandle* handle, DeviceHandle*) {
    return devcoreNotSupported(handle, &devcoreClass(CLASS_LINKS), DEVCORE_TYPE_LINK, 0,
                               "Can't swap links with supplied handles");
}

int devcoreTestLink(DeviceHandle* handle) {
    return devcoreNotSupported(handle, &devcoreClass(CLASS_LINKS), DEVCORE_TYPE_LINK, 0,
                               "Can't get link status with supplied handle");
}

int devcoreSetLinkSleep(DeviceHandle* handle, int) {
    return devcoreNotSupported(handle, &devcoreClass(CLASS_LINKS), DEVCORE_TYPE_LINK, 0,
                               "Can't set link state with supplied handle");
}

int devcoreGetBattery(DeviceHandle* handle, int*, double*) {
    return devcoreNotSupported(handle, &devcoreClass(CLASS_LINKS), DEVCORE_TYPE_LINK, 0,
                               "Can't get battery state with supplied handle");
}

int devcoreGetSignalStrength(DeviceHandle* handle, int*, int*) {
    return devcoreNotSupported(handle, &devcoreClass(CLASS_LINKS), DEVCORE_TYPE_LINK, 0,
                               "Can't get signal strength with supplied handle");
}

int devcoreSetPortTxPower(int, int) {
    devcoreClearError();
    return devcoreNotSupportedFor(&devcoreClass(CLASS_LINKS));
}

int devcoreSetPortRxGain(int, int) {
    devcoreClearError();
    return devcoreNotSupportedFor(&devcoreClass(CLASS_LINKS));
}

// Reports success without reading the handle or changing what it points to.
int devcoreFillLinkInfo(DeviceHandle*) {
    return 1;
}

// The record must not be null, because its name goes into the error text.
int devcoreRadioPing(DeviceRecord* record) {
    devcoreSetError("Operation not supported for %s", record->name);
    return 0;
}
