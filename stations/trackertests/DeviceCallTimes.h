#pragma once
// The call times (CallTimes) of each of several devices. A device is known by where it sits on
// the line (port slot and address), so the sub-unit handles of one tracker are one device.
#include <map>
#include <utility>

#include "devlib/devcore/devcore.h"
#include "stations/trackertests/CallTimes.h"

using DevicePlace = std::pair<int, int>;  // port slot, address
DevicePlace PlaceOf(const DeviceInfoHeader& device);

class DeviceCallTimes {
  public:
    // The device's times; a device not called yet has none.
    CallTimes& of(const DeviceInfoHeader& device) { return m_devices[PlaceOf(device)]; }

  private:
    std::map<DevicePlace, CallTimes> m_devices;
};
