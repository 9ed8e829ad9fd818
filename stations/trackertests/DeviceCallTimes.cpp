/*
 * Takes only the slot and address as a device's key, ignoring its other header fields.
 */
#include "stations/trackertests/DeviceCallTimes.h"

DevicePlace PlaceOf(const DeviceInfoHeader& device) {
    return {device.stationSlot, device.address};
}
