// Beacon addressing and hub queries.
#include "devlib/devcore/devcore_internal.h"

// Refuses all three beacon calls with the hub class's not-supported result; both queries first
// zero a count they are given.
int devcoreSetBeacon(int, int) {
    return devcoreNotSupportedFor(&devcoreClass(CLASS_HUBS));
}

int devcoreGetBeacons(int* count, int*) {
    if (count) *count = 0;
    return devcoreNotSupportedFor(&devcoreClass(CLASS_HUBS));
}

int devcoreQueryBeacons(int* count, int*) {
    if (count) *count = 0;
    return devcoreNotSupportedFor(&devcoreClass(CLASS_HUBS));
}
