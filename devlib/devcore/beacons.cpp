// Beacon addressing and hub queries.
#include "devlib/devcore/devcore_internal.h"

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

int devcoreSetBeaconIds(const int*, int count) {
    if (count == 0) return 1;
    ClassList& hubs = devcoreClass(CLASS_HUBS);
    if (hubs.deviceCount == 0) {
        devcoreSetError("No %s available", hubs.name);
        return 0;
    }
    return devcoreNotSupportedFor(&hubs);
}
