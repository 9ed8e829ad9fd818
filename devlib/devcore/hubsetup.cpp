// Hub, delay-timer and radio device set-up after detection.
#include "devlib/devcore/devcore_internal.h"

int devcoreSetupHub(DeviceRecord*) {
    return 1;
}

int devcoreSetupDelayTimers() {
    return 1;
}

int devcoreSetupReceiver(DeviceRecord*, unsigned) {
    return 1;
}

int devcoreSetupTransmitter(DeviceRecord*, int) {
    return 1;
}
