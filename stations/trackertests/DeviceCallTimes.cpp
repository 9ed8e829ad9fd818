#include "stations/trackertests/DeviceCallTimes.h"

#include <algorithm>

DevicePlace PlaceOf(const DeviceInfoHeader& device) {
    return {device.stationSlot, device.address};
}

const DeviceCallTimes::Device* DeviceCallTimes::find(const DeviceInfoHeader& device) const {
    const auto it = std::find_if(m_devices.begin(), m_devices.end(),
                                 [&](const Device& d) { return d.place == PlaceOf(device); });
    return it == m_devices.end() ? nullptr : &*it;
}

DeviceCallTimes::Device* DeviceCallTimes::find(const DeviceInfoHeader& device) {
    return const_cast<Device*>(static_cast<const DeviceCallTimes*>(this)->find(device));
}

std::optional<double> DeviceCallTimes::last(const DeviceInfoHeader& device, int call) const {
    const Device* d = find(device);
    if (!d) return std::nullopt;
    for (const Call& c : d->calls)
        if (c.kind == call) return c.seconds;
    return std::nullopt;
}

bool DeviceCallTimes::fellSilent(const DeviceInfoHeader& device) const {
    const Device* d = find(device);
    return d && d->fellSilent;
}

bool DeviceCallTimes::fits(const TickBudget& budget, const DeviceInfoHeader& device, int call,
                           double atLeast) const {
    if (fellSilent(device)) return budget.first();
    const std::optional<double> seconds = last(device, call);
    return seconds ? budget.allows(std::max(*seconds, atLeast)) : budget.allowsUntried();
}

void DeviceCallTimes::note(const DeviceInfoHeader& device, int call, double seconds, bool timedOut) {
    Device* d = find(device);
    if (!d) d = &m_devices.emplace_back(Device{PlaceOf(device), {}, false});
    const auto it =
        std::find_if(d->calls.begin(), d->calls.end(), [&](const Call& c) { return c.kind == call; });
    d->fellSilent = timedOut && it != d->calls.end() && !it->timedOut;
    if (it == d->calls.end())
        d->calls.push_back({call, seconds, timedOut});
    else
        *it = {call, seconds, timedOut};
}
