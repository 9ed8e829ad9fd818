#pragma once
// How long each kind of call to each device took the last time, so that a tick can tell whether
// the next such call fits in what is left of it (TickBudget). A device is known by where it sits
// on the line (port slot and address), so the sub-unit handles of one tracker are one device.
#include <optional>
#include <utility>
#include <vector>

#include "devlib/devcore/devcore.h"
#include "stations/trackertests/TickBudget.h"

using DevicePlace = std::pair<int, int>;  // port slot, address
DevicePlace PlaceOf(const DeviceInfoHeader& device);

class DeviceCallTimes {
  public:
    // What the call took the last time; none when it was never made.
    std::optional<double> last(const DeviceInfoHeader& device, int call) const;
    // The device's last call timed out where the same call had answered before.
    bool fellSilent(const DeviceInfoHeader& device) const;
    // Whether the call fits in what is left of the tick (TickBudget): what it took the last
    // time, and at least atLeast; a call to a device that has just fallen silent opens a tick.
    bool fits(const TickBudget& budget, const DeviceInfoHeader& device, int call, double atLeast = 0) const;
    void note(const DeviceInfoHeader& device, int call, double seconds, bool timedOut);

  private:
    struct Call {
        int kind;
        double seconds;
        bool timedOut;
    };
    struct Device {
        DevicePlace place;
        std::vector<Call> calls;
        bool fellSilent = false;
    };
    Device* find(const DeviceInfoHeader& device);
    const Device* find(const DeviceInfoHeader& device) const;

    std::vector<Device> m_devices;
};
