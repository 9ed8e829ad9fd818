// Acquisition configuration of IMUs, URMs and hubs: output modes, rates, reply items, the class
// summary of modes, and the port row of the board's display.
#include "devlib/devcore/devcore_internal.h"

int devcoreImuGetConfig(DeviceHandle* handle, ImuConfig&) {
    return devcoreNotSupported(handle, &devcoreClass(CLASS_IMUS), DEVCORE_TYPE_IMU, 0,
                               "Can't get IMU config with supplied handle");
}

int devcoreImuSetConfig(DeviceHandle* handle, ImuConfig&) {
    return devcoreNotSupported(handle, &devcoreClass(CLASS_IMUS), DEVCORE_TYPE_IMU, 0,
                               "Can't set IMU config with supplied handle");
}

int devcoreHubGetConfig(DeviceHandle* handle, HubConfig&) {
    return devcoreNotSupported(handle, &devcoreClass(CLASS_HUBS), DEVCORE_TYPE_HUB, 0,
                               "Can't get beacon hub config with supplied handle");
}

int devcoreHubSetConfig(DeviceHandle* handle, const HubConfig&) {
    return devcoreNotSupported(handle, &devcoreClass(CLASS_HUBS), DEVCORE_TYPE_HUB, 0,
                               "Can't set beacon hub config with supplied handle");
}

void devcoreSummariseModes(ClassList*) {}

int devcoreSetImuRate(int, double, int* changed, DeviceRecord* record) {
    if (changed) *changed = 0;
    devcoreSetError("Operation not supported for %s", record->name);
    return 0;
}

int devcoreChannelSelectConvert(int value, int toRegister) {
    // Register bit i and the word bits it stands for.
    static const int kWordBits[6] = {0x003, 0x004, 0x038, 0x0C0, 0x100, 0x200};
    int out = 0;
    for (int bit = 0; bit < 6; ++bit) {
        if (toRegister) {
            if (value & kWordBits[bit]) out |= 1 << bit;
        } else if (value & (1 << bit)) {
            out |= kWordBits[bit];
        }
    }
    return out;
}

void devcoreLcdShowPorts(int, int) {}

void devcoreLcdMarkPort(int, int) {}
