// PSEC and VSDP operations: PSEC state and memory, the chip's unlock, calibration blocks and
// reprogramming.
#include "devlib/devcore/devcore_internal.h"

// Answers PSEC and VSDP requests without carrying any of them out. Calls that take a handle pass
// it to devcoreNotSupported with a device class and a message, and return its result; the two that
// take a record answer by themselves. Caller buffers are neither read nor filled.
int devcorePsecGetMemory(DeviceHandle* handle, int, int, uint8_t*) {
    return devcoreNotSupported(handle, &devcoreClass(CLASS_PSECS), DEVCORE_TYPE_PSEC, 0,
                               "Can't get memory with supplied handle");
}

int devcorePsecSetMemory(DeviceHandle* handle, int, int, const uint8_t*) {
    return devcoreNotSupported(handle, &devcoreClass(CLASS_PSECS), DEVCORE_TYPE_PSEC, 0,
                               "Can't set memory with supplied handle");
}

int devcorePsecSetState(DeviceHandle* handle, int) {
    return devcoreNotSupported(handle, &devcoreClass(CLASS_PSECS), DEVCORE_TYPE_PSEC, 0,
                               "Can't set PSEC state with supplied handle");
}

// Returns 1 without looking at the record or changing any state.
int devcoreSetPsecState(DeviceRecord*, int) {
    return 1;
}

// The record must not be null, because its name goes into the error text.
int devcoreVsdpCalBlock(DeviceRecord* record, int, int, uint8_t*, int) {
    devcoreSetError("Operation not supported for %s", record->name);
    return 0;
}

int devcoreVsdpReprogram(DeviceHandle* handle, const char*) {
    return devcoreNotSupported(handle, &devcoreClass(CLASS_VSDP), DEVCORE_TYPE_VSDP, DEVCORE_TYPE_TAMBLIN,
                               "Can't reprogram VSDP with supplied handle");
}
