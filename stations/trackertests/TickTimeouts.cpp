/*
 * Keeps the timed-out devices as slot and address pairs, which note adds and timedOut looks up.
 */
#include "stations/trackertests/TickTimeouts.h"

#include <algorithm>

namespace {
std::pair<int, int> placeOf(const DeviceInfoHeader& device) {
    return {device.stationSlot, device.address};
}
}  // namespace

bool TickTimeouts::note(const DeviceInfoHeader& device, std::optional<int> result) {
    // An error other than a time-out does not enter the device.
    if (result && *result != DEV_TIMEOUT) return false;
    // Entered once, however often it times out.
    if (!timedOut(device)) m_devices.push_back(placeOf(device));
    return true;
}

bool TickTimeouts::timedOut(const DeviceInfoHeader& device) const {
    return std::find(m_devices.begin(), m_devices.end(), placeOf(device)) != m_devices.end();
}
