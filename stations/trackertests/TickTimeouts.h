#pragma once
// The devices that have timed out in the tick under way. The tick makes no further calls to such
// a device, since they would time out as well, so a silent device, or one answering later than
// the library's time-outs, costs a tick one time-out; the next tick tries it again. A device is
// known by where it sits on the line (port slot and address), so the sub-unit handles of one
// tracker are one device.
#include <optional>
#include <utility>
#include <vector>

#include "devlib/devcore/devcore.h"

class TickTimeouts {
  public:
    // Notes the device when the result is a time-out, or none (a read still pending when its
    // bound ran out); true when it was.
    bool note(const DeviceInfoHeader& device, std::optional<int> result);
    bool timedOut(const DeviceInfoHeader& device) const;

  private:
    std::vector<std::pair<int, int>> m_devices;  // station slot, address
};
