// Hub and delay-timer set-up after detection: the hub flags that decide how beacons are selected
// and URM times corrected, the hub capability byte, and the trigger delays the TDEL devices even
// out.
#include <algorithm>
#include <cstdio>

#include "devlib/devcore/acquisition/acquisition.h"
#include "devlib/devcore/core/core.h"
#include "devlib/devcore/radio/radio.h"
#include "devlib/devcore/transport/transport.h"
#include "devlib/lebytes.h"
#include "devlib/osutil.h"

namespace {

constexpr int kBeaconCountRegister = 8;  // type 15: one byte; type 9: three status bytes

constexpr int kTdelCountRegister = 4;       // two bytes, little-endian
constexpr int kTdelResolutionRegister = 6;  // four bytes, picoseconds
constexpr int kTdelOwnDelayRegister = 10;   // two bytes, units of 10 ns
constexpr int kTdelCountLimit = 0xFFFF;

// The default chirp pattern and volume, without power boost.
int applyDefaultHubConfig(DeviceRecord* hub) {
    HubConfig config{};
    config.chirp[0] = 0x04;
    config.chirp[1] = 0xC2;
    config.volume = 3;
    return devcoreSetHubConfig(hub, config);
}

template <typename Match>
DeviceRecord* firstRecord(Match match) {
    for (int i = 0; i < g_devcore.deviceCount; ++i)
        if (match(g_devcore.records[i])) return &g_devcore.records[i];
    return nullptr;
}

// A receiver wired to the hub's port whose radio is not one of the two newer families.
DeviceRecord* hubReceiver(const DeviceRecord* hub) {
    return firstRecord([hub](const DeviceRecord& r) {
        if (!devcoreIsReceiver(r) || r.port != hub->port) return false;
        const int kind = devcoreRadioKind(&r);
        return !devcoreIsNewerRadio(kind);
    });
}

int failDelayTimer(DeviceRecord* tdel, int result) {
    devcoreSetError("Failed to set delay timer for %s", tdel->name);
    tdel->port->status = PORT_SETUP_FAILED;
    g_devcore.acquisition.systemDelay = 0;
    return result == 1 ? 0 : result;
}

struct DelayTimer {
    DeviceRecord* record;
    double resolution;  // seconds per count
    double ownDelay;    // seconds
};

int setupHub15(DeviceRecord* hub, int configResult) {
    uint8_t count = 0;
    const int result = devcoreGetMemoryBlock(hub, kBeaconCountRegister, 1, &count);
    if (result != 1) {
        devcoreSetError("Failed to get beacon count for %s", hub->name);
        return result;
    }
    hub->hubFlags = count ? 0x30 : 0x10;
    devcoreClass(CLASS_HUBS).flags |= hub->hubFlags;
    uint8_t capability = devcoreFindHubTdel(hub) ? 55 : 23;
    if (g_devcore.open.boardMode && g_devcore.open.sdpHardware == 2) {
        capability |= 0x40;
        if (g_devcore.open.syncPort < 0) capability |= 0x20;
    }
    hub->hub.capability = capability;
    return configResult;
}

}  // namespace

int devcoreSetupHub(DeviceRecord* hub) {
    hub->hub.header = hub->info;
    hub->hubFlags = 0;
    const int configResult = applyDefaultHubConfig(hub);
    if (configResult != 1) devcoreSetError("Error setting config for %s", hub->name);
    if (devcoreIsHub2(*hub)) return setupHub15(hub, configResult);

    uint8_t status[3] = {};
    const int result = devcoreGetMemoryBlock(hub, kBeaconCountRegister, 3, status);
    if (result != 1) {
        devcoreSetError("Failed to get beacon status for %s", hub->name);
        return result;
    }
    const bool newer = status[0] || status[1] || status[2];
    int flags = 0;
    const DeviceRecord* tracker =
        firstRecord([hub](const DeviceRecord& r) { return devcoreIsCorrin(r) && r.port == hub->port; });
    if (tracker && (newer || !devcoreIsLinked(*tracker))) flags |= 0x4000;
    const DeviceRecord* receiver = hubReceiver(hub);
    if (receiver) {
        flags |= receiver->radio.present ? 0x4 : 0x2;
        if (hub->build > 79) flags |= 0x8;
        hub->hub.capability = newer ? 7 : 0;
    } else {
        flags |= 0x1;
        hub->hub.capability = hub->build > 49 ? 31 : 15;
    }
    if (newer) flags |= 0x20;
    if (receiver && (flags & 0x4000)) {
        if (newer && ((flags & 0x4) || hub->build < 61))
            flags |= 0x40;
        else if (flags & 0x2)
            flags |= 0x80;
    }
    hub->hubFlags = flags;
    ClassList& hubs = devcoreClass(CLASS_HUBS);
    hubs.flags |= flags;
    if ((hubs.flags & 0x40) && (hubs.flags & 0x80)) {
        devcoreSetError("Hub configuration is in conflict");
        return 0;
    }
    return configResult;
}

int devcoreSetupDelayTimers() {
    g_devcore.acquisition.systemDelay = 0;
    ClassList& generics = devcoreClass(CLASS_GENERICS);
    if (generics.deviceCount > 0) devcoreClass(CLASS_HUBS).flags |= DEVCORE_HUBS_NO_PULSE_DELAY;

    DelayTimer timers[DEVCORE_CLASS_CAPACITY];
    int count = 0;
    double largestOwnDelay = 0;
    for (int i = 0; i < generics.deviceCount; ++i) {
        DeviceRecord* r = generics.devices[i];
        if (!devcoreIsDelayTimer(*r)) continue;
        uint8_t resolution[4] = {}, own[2] = {};
        int result = devcoreGetMemoryBlock(r, kTdelResolutionRegister, 4, resolution);
        if (result == 1) result = devcoreGetMemoryBlock(r, kTdelOwnDelayRegister, 2, own);
        if (result != 1) return failDelayTimer(r, result);
        DelayTimer& t = timers[count++];
        t = DelayTimer{r, leGetU32(resolution) * 1e-12, leGetU16(own) * 1e-8};
        // A timer that reports no resolution cannot be set: its count would be a division by 0.
        if (t.resolution <= 0) return failDelayTimer(r, 0);
        largestOwnDelay = std::max(largestOwnDelay, t.ownDelay);
    }
    if (count == 0) return 1;

    // Every port is brought to the radio's slot time, else to the slowest timer.
    const double target = devcoreSlotTime(largestOwnDelay);
    double sum = 0;
    for (int i = 0; i < count; ++i) {
        const DelayTimer& t = timers[i];
        long counts = static_cast<long>(std::max(target - t.ownDelay, 0.0) / t.resolution + 0.5);
        if (counts > kTdelCountLimit) {
            // Registers 4..5 hold 16 bits: the timer is set to its longest delay, and the log says so.
            char text[DEVCORE_TEXT_SIZE];
            std::snprintf(text, sizeof text, "Delay timer count %ld for %s clamped to %d", counts,
                          t.record->name, kTdelCountLimit);
            osutilLog(text);
            counts = kTdelCountLimit;
        }
        uint8_t bytes[2];
        lePutU16(bytes, static_cast<uint16_t>(counts));
        const int result = devcoreSetMemoryBlock(t.record, kTdelCountRegister, 2, bytes);
        if (result != 1) return failDelayTimer(t.record, result);
        sum += static_cast<double>(counts) * t.resolution;
    }
    g_devcore.acquisition.systemDelay = largestOwnDelay + sum / count;
    return 1;
}
