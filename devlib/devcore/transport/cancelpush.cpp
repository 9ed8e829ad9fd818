// Cancelling push mode: every device that pushes its data on the ports is brought back to
// answering commands, gently (soft passes) or with everything the port may still hear (hard).
#include <cstdint>

#include "devlib/devcore/core/core.h"
#include "devlib/devcore/transport/commands.h"
#include "devlib/devcore/transport/transport.h"
#include "devlib/timeutil.h"

namespace {

// Stops pushing devices by first marking them in push.pushActive and then making up to four passes
// until one succeeds. Soft passes work from those marks: some devices only need a quiet time or a
// trigger pulse, the rest get a stop command, and a mark is cleared once its device is dealt with.
// Hard passes ignore the marks and work on the ports, sending stops through temporary records
// until nothing more arrives. The marks must therefore be set before the first soft pass.
constexpr int kPasses = 4;
constexpr double kCommandTimeout = 0.05;
constexpr double kCorrinSettle = 0.05;
// Used in soft passes for stamped IMUs and in hard passes before the last trigger pulse.
constexpr double kImuSettle = 1.1;
constexpr double kCameraSettle = 2.0;
constexpr double kTriggerHigh = 0.04;
constexpr int kFastBaud = 230400;
constexpr int kNormalBaud = 115200;

// One port, or with a null pointer the whole open range, both ends included: with firstPort 2 and
// lastPort 4, ports 2, 3 and 4 match. A record without a port never matches.
struct PortChoice {
    StationPort* only;
    bool contains(const StationPort* p) const {
        if (p == nullptr) return false;
        if (only) return p == only;
        return p->index >= g_devcore.open.firstPort && p->index <= g_devcore.open.lastPort;
    }
};

bool pushesRadio(const DeviceRecord& r) {
    const int kind = devcoreRadioKind(&r);
    return devcoreIsNewerRadio(kind);
}

// Needs two loops. The first sets the marks from autoComplete, which the second clears, and the
// second also marks receivers, which the first could overwrite if the receiver came later in the
// records.
void markPushing(PortChoice ports) {
    for (int i = 0; i < g_devcore.deviceCount; ++i) {
        DeviceRecord& r = g_devcore.records[i];
        if (!ports.contains(r.port)) {
            // Soft passes walk the records mostly without checking the port, so devices outside
            // the choice must lose their mark here.
            r.push.pushActive = 0;
            continue;
        }
        if (r.pushed[r.activeReadState].state == READ_ASLEEP) continue;
        // Both are needed: a device with autoComplete set but modeWord 0 is not marked.
        r.push.pushActive = r.autoComplete && r.modeWord ? 1 : 0;
    }
    const bool receiversToo = devcoreClass(CLASS_IMUS).flags & DEVCORE_IMUS_PUSH_RECEIVERS;
    for (int i = 0; i < g_devcore.deviceCount; ++i) {
        DeviceRecord& r = g_devcore.records[i];
        if (!ports.contains(r.port) || r.pushed[r.activeReadState].state == READ_ASLEEP) continue;
        if (r.push.pushActive && receiversToo && pushesRadio(r))
            if (DeviceRecord* receiver = devcoreRadioReceiver(&r)) receiver->push.pushActive = 1;
        r.port->replyPending = 0;
        r.port->queued = 0;
        r.replyPending = 0;
        r.autoComplete = 0;
        r.pushed[0].state = READ_CANCELLED;
        r.pushed[1].state = READ_CANCELLED;
    }
}

// The null port drives the sync port in board mode, otherwise every port of the range, even when
// only one port is being cancelled.
void triggerPulse() {
    devcoreSetTrigger(nullptr, 1);
    timeutilSleep(kTriggerHigh);
    devcoreSetTrigger(nullptr, 0);
}

// The record lives only for this call, so an address that no known device has can be stopped
// without touching the device list.
int stopTemporary(StationPort* port, int address, int linkKind) {
    DeviceRecord temporary;
    devcoreInitDevice(&temporary, port, address, DEVCORE_TYPE_UNKNOWN, linkKind);
    return devcoreStopDevice(&temporary);
}

// Everything a port may still hear: a receiver switched to the fast speed is told to go back,
// stops at the addresses that push, radio stops from the third pass on, and the trigger.
bool hardPass(PortChoice ports, int pass) {
    bool ok = true;
    // A port that is already quiet is skipped, and one that stays noisy does not keep the others
    // from being treated.
    for (StationPort& port : g_devcore.ports) {
        if (!ports.contains(&port) || !port.open || devcoreDrainPort(&port)) continue;
        bool drained = false;
        devcoreSetPortSpeed(&port, kFastBaud);
        {
            DeviceRecord temporary;
            devcoreInitDevice(&temporary, &port, 0, DEVCORE_TYPE_UNKNOWN, 0);
            // Register 11 is written with 3, then 8. The port is checked before each write, and a
            // quiet port ends the loop and skips all the stops below.
            for (uint8_t divider : {3, 8}) {
                if ((drained = devcoreDrainPort(&port))) break;
                const uint8_t write[3] = {DEVCORE_CMD_SET_REGISTER, 11, divider};
                uint8_t reply[1];
                if (devcoreSendCommand(&temporary, write, 3, 1, kCommandTimeout))
                    devcoreWaitReply(&temporary, reply);
            }
        }
        // The speed goes back even when the port has become quiet, since the stops and later
        // traffic use the normal speed.
        devcoreSetPortSpeed(&port, kNormalBaud);
        for (int address : {1, 0, 0}) {
            if (drained) break;
            drained = stopTemporary(&port, address, 0);
        }
        // Passes count from 0, so 2 is the third.
        if (pass >= 2) {
            const struct {
                int address;
                int kind;
            } radioStops[] = {{0, DEVCORE_RADIO_1024},
                              {3, DEVCORE_RADIO_2048},
                              {5, DEVCORE_RADIO_2048},
                              {7, DEVCORE_RADIO_2048},
                              {9, DEVCORE_RADIO_2048}};
            for (const auto& stop : radioStops) {
                if (drained) break;
                drained = stopTemporary(&port, stop.address, stop.kind);
            }
        }
        // Last resort: after 1.1 seconds and a trigger pulse, the final check alone decides
        // whether this port fails the pass.
        if (!drained) {
            timeutilSleep(kImuSettle);
            triggerPulse();
            if (!devcoreDrainPort(&port)) ok = false;
        }
    }
    return ok;
}

// Writes the control register (4) of a camera or PSEC with the byte given; 1 when answered.
int writeControl(DeviceRecord& r, uint8_t control) {
    const uint8_t write[3] = {DEVCORE_CMD_SET_REGISTER, 4, control};
    if (!devcoreSendCommand(&r, write, 3, 0, kCommandTimeout)) return 0;
    return devcoreWaitReply(&r, nullptr) == 1 ? 1 : 0;
}

// The order matters: devices that only need time or a trigger lose their mark first, so the
// general stop loop near the end does not address them.
bool softPass(PortChoice ports) {
    bool ok = true;
    bool found = false;
    for (int i = 0; i < g_devcore.deviceCount; ++i) {
        DeviceRecord& r = g_devcore.records[i];
        if (devcoreIsCorrin(r) && r.push.pushActive && r.modeWord == 3) {
            r.push.pushActive = 0;
            found = true;
        }
    }
    if (found) timeutilSleep(kCorrinSettle);

    // Collected over all IMUs so that each remedy runs once: three stamped devices with modeWord
    // 2, 2 and 1 cost one wait and one pulse.
    bool polledStamped = false, pushedStamped = false;
    ClassList& imus = devcoreClass(CLASS_IMUS);
    for (int i = 0; i < imus.deviceCount; ++i) {
        DeviceRecord& r = *imus.devices[i];
        if (!r.push.pushActive || !(r.acq.channelSelect & 0x40)) continue;
        r.push.pushActive = 0;
        (r.modeWord == 2 ? pushedStamped : polledStamped) = true;
    }
    if (polledStamped) timeutilSleep(kImuSettle);
    if (pushedStamped) triggerPulse();

    found = false;
    ClassList& cameras = devcoreClass(CLASS_CAMERAS);
    for (int i = 0; i < cameras.deviceCount; ++i) {
        DeviceRecord& r = *cameras.devices[i];
        if (!r.push.pushActive) continue;
        r.push.pushActive = 0;
        found = true;
    }
    // One wait covers all cameras. Their marks are gone by then, so a second pass does not wait
    // again.
    if (found) timeutilSleep(kCameraSettle);

    // Receivers of pushing radios are stopped ahead of the other devices. One that fails keeps its
    // mark and gets another try in the general loop, but the pass still counts as failed.
    for (int i = 0; i < g_devcore.deviceCount; ++i) {
        DeviceRecord& r = g_devcore.records[i];
        if (!devcoreIsReceiver(r) || !r.push.pushActive || !pushesRadio(r)) continue;
        if (devcoreStopDevice(&r))
            r.push.pushActive = 0;
        else
            ok = false;
    }

    for (int i = 0; i < cameras.deviceCount; ++i) {
        DeviceRecord& r = *cameras.devices[i];
        // Does not depend on the mark, so the port is checked here. Only bit 0 is cleared: 0x03
        // becomes 0x02.
        if (!ports.contains(r.port) || !(r.cameraControl & 0x01)) continue;
        r.cameraControl &= static_cast<uint8_t>(~0x01);
        if (!writeControl(r, r.cameraControl))
            devcoreSetError("Failed to set control register for %s", r.name);
    }

    for (int i = 0; i < g_devcore.deviceCount; ++i) {
        DeviceRecord& r = g_devcore.records[i];
        if (!r.push.pushActive) continue;
        if (devcoreStopDevice(&r))
            r.push.pushActive = 0;
        else
            ok = false;
    }

    ClassList& psecs = devcoreClass(CLASS_PSECS);
    for (int i = 0; i < psecs.deviceCount; ++i) {
        DeviceRecord& r = *psecs.devices[i];
        // Only bit 1 is cleared, so 0x07 becomes 0x05. A failed write sets the error text but does
        // not fail the pass.
        if (!ports.contains(r.port) || r.psec.duplex != 1 || !(r.psecControl & 0x02)) continue;
        r.psecControl &= static_cast<uint8_t>(~0x02);
        if (!writeControl(r, r.psecControl)) devcoreSetError("Failed to set control register for %s", r.name);
    }
    return ok;
}

}  // namespace

// Returns 1 after the first pass that succeeds and 0 when all four fail. The class-wide pending
// reads are dropped before any stop is sent.
int devcoreCancelPush(StationPort* port, int hard) {
    const PortChoice ports{port};
    markPushing(ports);
    devcoreClass(CLASS_IMUS).readPending = 0;
    devcoreClass(CLASS_CORRIN).readPending = 0;
    devcoreClass(CLASS_VSDP).readPending = 0;
    g_devcore.acquisition.syncCycleIndex = 0;
    ClassList& vsdp = devcoreClass(CLASS_VSDP);
    // These get a stop before the passes; a marked one that fails is tried again by the soft
    // passes.
    for (int i = 0; i < vsdp.deviceCount; ++i)
        if (devcoreStopDevice(vsdp.devices[i])) vsdp.devices[i]->push.pushActive = 0;
    for (int pass = 0; pass < kPasses; ++pass)
        if (hard ? hardPass(ports, pass) : softPass(ports)) return 1;
    return 0;
}
