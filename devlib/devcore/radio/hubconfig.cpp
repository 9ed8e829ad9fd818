// Beacon hub configuration: chirp pattern, volume, timer, the board's power boost.
#include <cstring>

#include "devlib/devcore/acquisition/acquisition.h"
#include "devlib/devcore/core/core.h"
#include "devlib/devcore/radio/radio.h"
#include "devlib/devcore/transport/transport.h"
#include "devlib/gpio.h"

namespace {

// Writes chirp, volume and timer registers to the selected hubs, and reads chirp and volume back
// from one hub. On a board with hardware type 2, power boost and delay correction belong to the
// whole system: they are kept in g_devcore.acquisition, not in hub registers. Handle-based calls
// clear the last error, resolve the handle and pass the record on.
constexpr uint8_t kBeaconTimer = 210;
constexpr uint32_t kBoostMask = 0x200;  // the board's one output line no port uses

bool gpioBoard() {
    return g_devcore.open.boardMode && g_devcore.open.sdpHardware == 2;
}

int checkedHub(DeviceHandle* handle, const char* failure, DeviceRecord** record) {
    *record = devcoreSlotRecord(handle, DEVCORE_TYPE_HUB, 0, failure);
    return *record != nullptr;
}

}  // namespace

int devcoreSetHubConfig(DeviceRecord* hub, const HubConfig& config) {
    DeviceSelection selection;
    if (!devcoreSelectDevices(hub, &devcoreClass(CLASS_HUBS), &selection)) {
        devcoreSetError("Failed to get beacon hub device list");
        return 0;
    }
    for (DeviceRecord* r : selection) {
        const struct {
            int reg;
            int count;
            const uint8_t* data;
            const char* failure;
        } writes[] = {
            {11, 2, config.chirp, "Failed to set beacon chirp pattern for %s"},
            {14, 1, &config.volume, "Failed to set beacon volume for %s"},
            {13, 1, &kBeaconTimer, "Failed to set beacon timer for %s"},
        };
        // The first failed write ends the call, so registers and hubs already written keep their
        // new values and the boost output stays as it was.
        for (const auto& w : writes) {
            const int result = devcoreWriteRegisters(r, w.reg, w.count, w.data, w.failure);
            if (result != 1) return result;
        }
    }
    if (!gpioBoard()) return 1;
    const int on = config.powerBoost != 0;
    if (!gpioSetOutputs(kBoostMask, on ? kBoostMask : 0u)) {
        devcoreSetError("Failed to set beacon power boost: %s", gpioLastError());
        return 0;
    }
    DevcoreAcquisitionState& acq = g_devcore.acquisition;
    acq.hubBoost = on;
    // When generic devices are present, devcoreSetupDelayTimers sets this flag and works out
    // systemDelay from the timers; writing it here would overwrite that result.
    if (!(devcoreClass(CLASS_HUBS).flags & DEVCORE_HUBS_NO_PULSE_DELAY))
        acq.systemDelay = (g_devcore.open.syncPort < 0 && config.delayCorrection) ? devcoreSlotTime(0) : 0;
    return 1;
}

int devcoreReadHubConfig(DeviceRecord* hub, HubConfig& config) {
    // Off such a board, boost and delay correction stay at the zeros set here.
    config = HubConfig{};
    if (devcoreGetMemoryBlock(hub, 11, 2, config.chirp) != 1) {
        devcoreSetError("Failed to get beacon chirp pattern for %s", hub->name);
        return 0;
    }
    if (devcoreGetMemoryBlock(hub, 14, 1, &config.volume) != 1) {
        devcoreSetError("Failed to get beacon volume for %s", hub->name);
        return 0;
    }
    if (gpioBoard()) {
        // Derived from the delay in force, so it reads 0 after a requested correction if a sync
        // port is set.
        config.delayCorrection = g_devcore.acquisition.systemDelay > 0 ? 1 : 0;
        config.powerBoost = g_devcore.acquisition.hubBoost;
    }
    return 1;
}

int devcoreHubSetConfig(DeviceHandle* handle, const HubConfig& config) {
    devcoreClearError();
    DeviceRecord* record = nullptr;
    // A null handle skips the check and leaves the record null for devcoreSelectDevices to
    // interpret.
    if (handle && !checkedHub(handle, "Can't set beacon hub config with supplied handle", &record)) return 0;
    return devcoreOneOrZero(devcoreSetHubConfig(record, config));
}

int devcoreHubGetConfig(DeviceHandle* handle, HubConfig& config) {
    devcoreClearError();
    DeviceRecord* record = nullptr;
    // Reading needs one definite hub, so a null record ends the call here.
    if (!checkedHub(handle, "Can't get beacon hub config with supplied handle", &record)) return 0;
    return devcoreReadHubConfig(record, config);
}
