// Start operations: the start slots of IMUs and URMs dispatched on the class output mode, the
// synchronous push start of a whole class at one trigger edge, and the joystick's aux data.
#include <algorithm>
#include <cstring>

#include "devlib/devcore/acquisition/acquisition.h"
#include "devlib/devcore/core/core.h"
#include "devlib/devcore/radio/radio.h"
#include "devlib/devcore/transport/commands.h"
#include "devlib/devcore/transport/transport.h"
#include "devlib/timeutil.h"

namespace {

// Starts a class of devices according to its output mode; in synchronous push mode the whole class
// is brought to wait for one trigger edge. devcoreSyncPushStart first has prepareDevice sort the
// selected devices into those that only wait, those started by their port's global frame and those
// started alone. It then sends the single starts, collects their answers, sends the global frames
// and collects theirs. The state of a device's active reply carries it from stage to stage, so the
// order of the loops matters. IMUs are triggered last, and devices that reached READ_WAITING are
// then armed. Joystick aux bytes travel with the URM starts.
constexpr int kHubsBeaconsBefore = 0x40;
constexpr int kHubsBeaconsAfterStart = 0x80;
// The room leaves 11 - 7 = 4 bytes for aux data; a tracker with 5 pending aux bytes cannot join
// the global frame.
constexpr int kSlotRoom = 11;  // bytes of one transmitter's entry in a global URM start
constexpr int kEntryFixed = 7;
constexpr int kPackedSlots = 2;  // transmitter addresses 2 and 4
constexpr double kStartTimeout = 0.003;
constexpr double kGlobalTimeout = 0.004;
constexpr double kSettle = 0.00025;
constexpr double kSyncInputWait = 0.02;
constexpr double kAuxReadTimeout = 0.05;

// Builds the start of one URM and returns its length. Linked devices get a counter byte between
// the channels and the aux data, raised first when countUp is set. The command buffer must hold
// the four fixed bytes, the counter and up to DEVCORE_AUX_SIZE aux bytes.
int urmStartCommand(DeviceRecord* r, uint8_t* command, bool countUp) {
    const UrmWindow& w = r->urmWindow;
    int n = 0;
    command[n++] = DEVCORE_CMD_URM_START;
    command[n++] = w.start;
    command[n++] = w.length;
    // Both channels share one byte, A in the high half: channel A 2 and channel B 3 give 0x23.
    command[n++] = static_cast<uint8_t>((w.channelA << 4) | (w.channelB & 0x0F));
    if (devcoreIsLinked(*r)) command[n++] = countUp ? ++r->push.startCounter : r->push.startCounter;
    if (r->auxPending) {
        const int aux = std::min<int>(r->joystick.auxLength, DEVCORE_AUX_SIZE);
        std::memcpy(command + n, r->aux, static_cast<size_t>(aux));
        n += aux;
    }
    return n;
}

// The global start entry of a Corrin tracker in its transmitter's slot of the port's frame.
// False when it does not fit the slot: the tracker is then started by itself.
bool addGlobalEntry(DeviceRecord* r, GlobalStart& g) {
    DeviceRecord* t = devcoreTransmitterOf(*r);
    // A tracker without a transmitter record uses its own address. Halving gives the slot, so 2
    // becomes slot 1 and 4 becomes slot 2, while 1 gives 0 and 6 gives 3, which are both refused
    // below.
    const int address = t ? t->frame.address : r->frame.address;
    const int slot = address / 2;
    const int aux = r->auxPending ? std::min<int>(r->joystick.auxLength, DEVCORE_AUX_SIZE) : 0;
    // A receiver takes the entries of transmitters 2 and 4 in one frame; the others, and an
    // entry too long for its slot, are started by themselves.
    if (slot < 1 || slot > kPackedSlots || aux + kEntryFixed > kSlotRoom) return false;
    // Byte 0 of the frame is the command code, so slot 1 begins at byte 1 and slot 2 at byte 12.
    uint8_t* e = g.frame + 1 + (slot - 1) * kSlotRoom;
    const UrmWindow& w = r->urmWindow;
    // The length counts itself and the whole entry: 7 without aux data, 10 with 3 aux bytes.
    // packGlobal copies by this number and takes 0 as an empty slot.
    e[0] = static_cast<uint8_t>(aux + kEntryFixed);
    e[1] = w.start;
    e[2] = w.length;
    e[3] = static_cast<uint8_t>((w.channelA << 4) | (w.channelB & 0x0F));
    // The counter is raised only after the entry is known to fit. A refused tracker is counted by
    // urmStartCommand instead, so one start never counts twice.
    e[4] = ++r->push.startCounter;
    std::memcpy(e + 5, r->aux, static_cast<size_t>(aux));
    e[5 + aux] = static_cast<uint8_t>(r->frame.linkId >> 8);
    e[6 + aux] = static_cast<uint8_t>(r->frame.linkId & 0xFF);
    g.pending = 1;
    g.frame[0] = DEVCORE_CMD_URM_START;
    return true;
}

// Sorts a device into the global start of its port, or a start of its own (false).
bool prepareDevice(DeviceRecord* r, bool imuClass) {
    PushedReply& word = devcoreActiveReply(*r);
    GlobalStart& g = devcoreBroadcastRecord(devcoreStationSlot(r->port->index)).globalStart;
    if (devcoreInRecovery(word.state)) return false;
    // With the tracker's URM start unanswered, an IMU start sends it nothing: both replies become
    // armed, and the send loop passes over that state.
    if (imuClass && r->pushed[1].state == READ_NO_START_ANSWER) {
        r->pushed[0].state = READ_ARMED;
        r->pushed[1].state = READ_ARMED;
        return true;
    }
    const bool radio = devcoreIsRadioDevice(*r);
    if (devcoreIsPlainImu(*r) && radio) {
        g.pending = 1;
        // The global IMU start is a bare code with no room for aux bytes, so a device with aux
        // data pending is started alone.
        if (r->auxPending) {
            word.state = READ_START_ALONE;
            return false;
        }
        word.state = READ_GLOBAL_START;
        g.frame[0] = DEVCORE_CMD_START;
        if (g.length < 1) g.length = 1;
        return true;
    }
    // In the IMU class, a tracker on an unshared port whose URM reply is already waiting skips the
    // global frame and is judged by the tests below. A tracker that does take this branch gets a
    // URM entry even when IMUs are being started.
    if (devcoreIsCorrin(*r) && radio &&
        (r->port->shared || !imuClass || r->pushed[1].state != READ_WAITING)) {
        if (addGlobalEntry(r, g)) {
            word.state = READ_GLOBAL_START;
            return true;
        }
        word.state = READ_START_ALONE;
        return false;
    }
    const int st = r->stationType;
    // A URM that gets this far is always started alone. An IMU is left to wait for the trigger
    // unless one of the other conditions holds, such as a plain IMU without autoComplete.
    const bool alone =
        !imuClass || (devcoreIsPlainImu(*r) && !r->autoComplete) ||
        (devcoreIsCorrin(*r) && !devcoreIsUrmlessStationType(st) && r->pushed[1].state != READ_WAITING) ||
        (devcoreIsUrmlessStationType(st) && (!r->autoComplete || !(r->acq.channelSelect & 0x20))) ||
        (devcoreIsLinked(*r) && st == 62);
    word.state = alone ? READ_START_ALONE : READ_WAITING;
    return !alone;
}

int setBeacons(const int* ids, int count) {
    if (devcoreSetBeaconIds(ids, count) == 1) return 1;
    devcoreSetError("Failed to set beacon ID(s)");
    return 0;
}

// The frame of a global start: a URM start packs the entries of every slot, each as long as it
// says; an IMU start is the code alone.
int packGlobal(const GlobalStart& g, uint8_t* frame) {
    frame[0] = g.frame[0];
    if (g.frame[0] != DEVCORE_CMD_URM_START) return 1;
    int n = 1;
    for (int slot = 0; slot < kPackedSlots; ++slot) {
        const uint8_t* e = g.frame + 1 + slot * kSlotRoom;
        if (e[0] == 0) continue;
        std::memcpy(frame + n, e, e[0]);
        n += e[0];
    }
    return n;
}

}  // namespace

// Starts every device of the class and returns 1 early if a read is already pending within a
// running cycle. Beacon IDs matter for URMs only. A device that does not answer is marked in its
// own state and does not stop the others, whereas a failed send ends the whole start.
int devcoreSyncPushStart(DeviceRecord* record, ClassList* list, const int* beaconIds, int count) {
    if (record) {
        devcoreSetError("Single-device start not supported in synchronous push mode");
        return 0;
    }
    DeviceSelection selection;
    if (!devcoreSelectDevices(nullptr, list, &selection)) {
        devcoreSetError("Failed to get IMU device list for start");
        return 0;
    }
    DevcoreAcquisitionState& acq = g_devcore.acquisition;
    if (list->readPending && acq.syncCycleIndex) return 1;
    const bool imuClass = list == &devcoreClass(CLASS_IMUS);
    const int hubFlags = devcoreClass(CLASS_HUBS).flags;
    const DevcoreOpenSettings& o = g_devcore.open;
    // Entries and pending marks of an earlier start must be gone before prepareDevice adds new
    // ones, or a port would send its old frame again.
    for (int p = o.firstPort; p <= o.lastPort; ++p)
        devcoreBroadcastRecord(devcoreStationSlot(p)).globalStart = GlobalStart{};
    bool allReady = true;
    for (DeviceRecord* r : selection) {
        // The tracker is marked with the class being started, 0 for IMUs and 1 for URMs, before
        // prepareDevice looks up its active reply.
        if (devcoreIsCorrin(*r)) r->activeReadState = imuClass ? 0 : 1;
        if (!prepareDevice(r, imuClass)) allReady = false;
        const int state = devcoreActiveReply(*r).state;
        if (imuClass && devcoreIsCorrin(*r) && state != READ_WAITING && !devcoreInRecovery(state))
            r->pushed[1].state = READ_IDLE;
    }
    for (int p = o.firstPort; p <= o.lastPort; ++p) {
        StationPort* port = &g_devcore.ports[p];
        if (!port->open || !port->queued) continue;
        bool cameraWaits = false;
        for (int i = 0; i < g_devcore.deviceCount; ++i) {
            const DeviceRecord& d = g_devcore.records[i];
            if (d.port == port && devcoreIsCamera(d) && d.autoComplete) cameraWaits = true;
        }
        // Queued ports are flushed before anything is sent, except those with a camera in
        // autoComplete, whose queue is left alone.
        if (!cameraWaits) {
            const int flushed = devcoreFlushPort(port);
            if (flushed != 1) return flushed;
        }
    }
    // The hub flags choose when the beacon IDs go out. With 0x40 they go here, before any start;
    // with 0x80 after the single starts were answered but before the global frames. With neither
    // they follow the sends directly: after the global frames if there are some, else after the
    // single starts. Both together, 0xC0, contradict each other and are refused.
    if (!imuClass) {
        if ((hubFlags & kHubsBeaconsBefore) && (hubFlags & kHubsBeaconsAfterStart)) {
            devcoreSetError("Hub configuration is in conflict");
            return 0;
        }
        if ((hubFlags & kHubsBeaconsBefore) && !setBeacons(beaconIds, count)) return 0;
    }
    // Holds the latest end of sending among the plain IMUs, so that the trigger does not fire
    // while a start is still on its way.
    double latest = timeutilNow();
    bool settle = false;
    if (!allReady) {
        // Both marks are cleared before sending. If a send fails, the next call therefore does not
        // take the early return above and goes through the start again.
        acq.syncCycleIndex = 0;
        list->readPending = 0;
        for (DeviceRecord* r : selection) {
            PushedReply& word = devcoreActiveReply(*r);
            // A recovery turn; the one that ends the recovery has the device started by itself.
            if (word.state == READ_RECOVERY_READY || word.state == READ_RECOVERY_ANSWERED ||
                word.state == READ_RECOVERY_TIMED_OUT) {
                if (devcoreRecoverStep(r) == 1)
                    word.state = READ_START_ALONE;
                else if (devcoreIsPlainImu(*r))
                    latest = std::max(latest, r->sendEnd);
            }
            const int s = word.state;
            // The range test depends on the order of the read states in their enum; a state added
            // between these two becomes startable too. Armed and globally started devices are then
            // taken out by name.
            const bool startable = (s >= READ_TIMED_OUT && s <= READ_START_ALONE) ||
                                   s == READ_NO_START_ANSWER || s == READ_IDLE || s == READ_ASLEEP;
            if (!startable || s == READ_ARMED || s == READ_GLOBAL_START) continue;
            uint8_t command[DEVCORE_MAX_COMMAND];
            // An IMU start is a single byte: the comma expression stores the code and yields the
            // length 1.
            const int n = imuClass ? (command[0] = DEVCORE_CMD_START, 1) : urmStartCommand(r, command, true);
            const int result = devcoreSendCommand(r, command, n, 0, kStartTimeout);
            if (result != 1) {
                devcoreSetError("Failed to send start to %s", r->name);
                return result;
            }
            word.state = READ_START_ALONE;
            if (devcoreIsPlainImu(*r)) latest = std::max(latest, r->sendEnd);
        }
    }
    bool globalPending = false;
    for (int p = o.firstPort; p <= o.lastPort; ++p)
        if (devcoreBroadcastRecord(devcoreStationSlot(p)).globalStart.pending) globalPending = true;
    const bool noHubOrder = !(hubFlags & (kHubsBeaconsBefore | kHubsBeaconsAfterStart));
    if (!imuClass && !globalPending && noHubOrder && !setBeacons(beaconIds, count)) return 0;
    // Answers are collected only after all single starts are out, so one device's wait does not
    // hold back another's start.
    for (DeviceRecord* r : selection) {
        PushedReply& word = devcoreActiveReply(*r);
        if (word.state != READ_START_ALONE) continue;
        int result;
        {
            // Error reporting is off during the wait, because a missing answer is handled through
            // the state below. The old value is put back right after.
            const int saved = g_devcore.switches.report;
            g_devcore.switches.report = 0;
            result = devcoreWaitReply(r, nullptr);
            g_devcore.switches.report = saved;
        }
        // A time-out still counts as started for IMUs but not for URMs. The aux data and the
        // window mark are cleared only on a URM's success, so an unanswered start leaves the aux
        // bytes pending. With the mark cleared, the next window set replaces the old one instead
        // of being merged with it.
        if (result == 1 || (result == DEV_TIMEOUT && imuClass)) {
            word.state = READ_WAITING;
            if (!imuClass) {
                r->auxPending = 0;
                r->urmWindow.set = 0;
            }
            // A radio Corrin tracker on a link other than DEVCORE_RADIO_2048 needs no settling
            // time; one other started device is enough to ask for it.
            if (!(devcoreIsCorrin(*r) && devcoreIsRadioDevice(*r) && r->frame.linkKind != DEVCORE_RADIO_2048))
                settle = true;
            ++r->attempts;
        } else {
            word.state = READ_NO_START_ANSWER;
            ++r->failures;
            // Linked devices that did not answer add to the failures but not to the attempts.
            if (!devcoreIsLinked(*r)) ++r->attempts;
        }
        if (devcoreIsCameraStationType(r->stationType) && devcoreEnableCameraSharing(r->port) != 1)
            devcoreSetError("Failed to set camera transmit sharing");
    }
    if (!imuClass && (hubFlags & kHubsBeaconsAfterStart) && !setBeacons(beaconIds, count)) return 0;
    // The frames of all ports go out before the first answer is awaited further down, which keeps
    // the ports' starts close together.
    for (int p = o.firstPort; p <= o.lastPort; ++p) {
        DeviceRecord& broadcast = devcoreBroadcastRecord(devcoreStationSlot(p));
        GlobalStart& g = broadcast.globalStart;
        if (!g.pending) continue;
        uint8_t frame[DEVCORE_BUFFER_SIZE];
        const int n = packGlobal(g, frame);
        const int result = devcoreSendCommand(&broadcast, frame, n, 0, kGlobalTimeout);
        if (result != 1) {
            devcoreSetError("Failed to send global start for port %d", p - o.firstPort + 1);
            return result;
        }
    }
    if (!imuClass && globalPending && noHubOrder && !setBeacons(beaconIds, count)) return 0;
    for (int p = o.firstPort; p <= o.lastPort; ++p) {
        DeviceRecord& broadcast = devcoreBroadcastRecord(devcoreStationSlot(p));
        if (!broadcast.globalStart.pending) continue;
        const int saved = g_devcore.switches.report;
        g_devcore.switches.report = 0;
        // One answer stands for the whole port: without it, all its globally started devices are
        // marked as unanswered.
        const int answered = devcoreWaitReply(&broadcast, nullptr) == 1;
        g_devcore.switches.report = saved;
        for (DeviceRecord* r : selection)
            if (r->port == &g_devcore.ports[p] && devcoreActiveReply(*r).state == READ_GLOBAL_START &&
                !answered)
                devcoreActiveReply(*r).state = READ_NO_START_ANSWER;
    }
    for (DeviceRecord* r : selection) {
        PushedReply& word = devcoreActiveReply(*r);
        if (word.state != READ_GLOBAL_START) continue;
        word.state = READ_WAITING;
        if (!imuClass) {
            r->auxPending = 0;
            r->urmWindow.set = 0;
        }
    }
    if (imuClass) {
        if (o.extraSyncPort < 0) {
            // Sleeps until the last start has left, and at least 0.25 ms if settling is needed. If
            // that start ends 2 ms from now the sleep is 2 ms; if it has ended and nothing must
            // settle, there is none.
            const double wait = latest - timeutilNow();
            if (wait > 0 || settle) timeutilSleep(std::max(wait, settle ? kSettle : 0.0));
            acq.syncTime = timeutilNow();
            const int result = devcoreToggleTrigger(nullptr);
            if (result != 1) {
                devcoreSetError("Error triggering %s start", "IMU");
                return result;
            }
        } else {
            // With an extra sync port the edge is raised there and then watched for on the sync
            // input, for at most 20 ms. Running out of time is no error. Outside board mode
            // devcoreReadSync reports level 0 with success, so the full time passes.
            devcoreSyncTrigger(1);
            const double end = timeutilNow() + kSyncInputWait;
            int level = 0;
            while (devcoreReadSync(level) == 1 && level == 0 && timeutilNow() < end) timeutilSleep(0.0005);
            acq.syncTime = timeutilNow();
        }
        acq.syncCycleStart = acq.syncTime;
        // Waiting devices take the trigger time as the end of their start, replacing the time
        // their own frame was sent. Those with firstSample set also restart their sample time and
        // count from it.
        for (DeviceRecord* r : selection) {
            if (devcoreActiveReply(*r).state != READ_WAITING) continue;
            r->sendEnd = acq.syncTime;
            if (r->timing.firstSample) {
                r->acqExtras.sampleTime = acq.syncTime;
                r->push.samplesSinceStart = 0;
            }
        }
    }
    // Arming comes last, when the states are final and, for IMUs, the trigger time is stored.
    // Devices without an answer are left out, yet the class still counts as having a read pending.
    for (DeviceRecord* r : selection)
        if (devcoreActiveReply(*r).state == READ_WAITING) devcoreArmPushedReply(r);
    list->readPending = 1;
    return devcoreCheckLinks(selection.begin(), selection.count);
}

// Without a handle the start is for the whole class. In synchronous push mode a handle leads to an
// error, because one edge starts all IMUs together.
int devcoreImuStart(DeviceHandle* handle) {
    devcoreClearError();
    ClassList& imus = devcoreClass(CLASS_IMUS);
    DeviceRecord* record = nullptr;
    if (handle) {
        record = devcoreSlotRecord(handle, DEVCORE_TYPE_IMU, 0, "Can't start IMU with supplied handle");
        if (record == nullptr) return 0;
    }
    if (imus.handleCount == 0) {
        devcoreSetError("No %s available", imus.name);
        return 0;
    }
    switch (imus.outputMode) {
        // A polled start that nobody answered gives 99: the self test tries it again for its
        // time and tells a time-out from a driver error by it.
        case DEVCORE_MODE_POLLED:
            return devcorePolledStart(record, &imus, nullptr, 0);
        case DEVCORE_MODE_ASYNC_PUSH:
            return devcoreAsyncStart(record, &imus);
        case DEVCORE_MODE_SYNC_PUSH:
            return devcoreSyncPushStart(record, &imus, nullptr, 0);
        case DEVCORE_MODE_MIXED:
            devcoreSetError("Mixed output mode not supported for start");
            return 0;
        default:
            devcoreSetError("Illegal mode %d", imus.outputMode);
            return 0;
    }
}

// Takes a null beacon list only when count is not positive. URMs can be started in polled and
// synchronous push mode; other modes are an error.
int devcoreUrmStartBeacons(DeviceHandle* handle, int count, const int* beaconIds) {
    devcoreClearError();
    ClassList& urms = devcoreClass(CLASS_URMS);
    DeviceRecord* record = nullptr;
    if (handle) {
        record = devcoreSlotRecord(handle, DEVCORE_TYPE_URM, DEVCORE_TYPE_SURM,
                                   "Can't start URM with supplied handle");
        if (record == nullptr) return 0;
    }
    if (count > 0 && beaconIds == nullptr) {
        devcoreSetError("Can't start URM with supplied handle");
        return 0;
    }
    if (urms.handleCount == 0) {
        devcoreSetError("No %s available", urms.name);
        return 0;
    }
    if (urms.outputMode == DEVCORE_MODE_POLLED) return devcorePolledStart(record, &urms, beaconIds, count);
    if (urms.outputMode == DEVCORE_MODE_SYNC_PUSH)
        return devcoreSyncPushStart(record, &urms, beaconIds, count);
    devcoreSetError("Illegal mode %d", urms.outputMode);
    return 0;
}

// A beacon ID of 0 means no beacon: the count becomes 0, while the list passed on is still not
// null.
int devcoreUrmStart(DeviceHandle* handle, int beaconId) {
    const int ids[1] = {beaconId};
    return devcoreUrmStartBeacons(handle, beaconId != 0 ? 1 : 0, ids);
}

// Stores the bytes in each joystick's record and marks them pending, then sends them at once where
// the device allows it. Otherwise they stay pending and go out with a later URM start. Joysticks
// with an aux length of 0 are passed over.
int devcoreWriteAux(DeviceHandle* handle, const uint8_t* aux) {
    devcoreClearError();
    ClassList& joysticks = devcoreClass(CLASS_JOYSTICKS);
    if (handle &&
        !devcoreSlotRecord(handle, DEVCORE_TYPE_JOYSTICK, 0, "Can't write aux data with supplied handle"))
        return 0;
    HandleSelection selection;
    if (!devcoreSelectHandles(handle, &joysticks, &selection)) {
        devcoreSetError("Failed to get device list for %s", joysticks.name);
        return 0;
    }
    int result = 1;
    for (int i = 0; i < selection.count; ++i) {
        DeviceRecord* r = selection.at(i)->record;
        if (r == nullptr || r->joystick.auxLength == 0) continue;
        if (aux == nullptr) {
            devcoreSetError("Can't write aux data with supplied handle");
            return 0;
        }
        // The record keeps at most its room of aux bytes, whatever length the descriptor gave.
        const int length = std::min<int>(r->joystick.auxLength, DEVCORE_AUX_SIZE);
        std::memcpy(r->aux, aux, static_cast<size_t>(length));
        r->auxLength = length;
        r->auxPending = 1;
        const double now = timeutilNow();
        // An idle tracker would have no start to carry the bytes, so one is made for it: its mode
        // word is 0, no reply is pending on the port and slot 1 is more than a second old.
        if (devcoreIsCorrin(*r) && r->modeWord == 0 && !r->port->replyPending &&
            now - r->slots[1].time > 1.0) {
            DeviceHandle* urm = nullptr;
            ClassList& urms = devcoreClass(CLASS_URMS);
            // The URM handle on the same record supplies the sub-unit for the read; without one,
            // sub-unit 1 is used.
            for (int h = 0; h < urms.handleCount && !urm; ++h)
                if (urms.handles[h].record == r) urm = &urms.handles[h];
            result = devcorePolledStart(r, &urms, nullptr, 0);
            if (result != 1) {
                devcoreSetError("Aux write failed on URM start for %s", r->name);
                continue;
            }
            // Cleared only after the start succeeded; on failure the bytes stay pending.
            r->auxPending = 0;
            UrmData sample{};
            UrmData* out[1] = {&sample};
            // The start made above leaves a URM result behind, which is read to its end here and
            // thrown away.
            do {
                result = devcorePolledRead(r, &urms, urm ? urm->subUnit : 1, reinterpret_cast<void**>(out));
            } while (result == DEV_PENDING);
            if (result != 1) {
                devcoreSetError("Aux write failed on URM read for %s", r->name);
                continue;
            }
            uint8_t data[DEVCORE_BUFFER_SIZE];
            const uint8_t code = DEVCORE_CMD_CORRIN_READ_URM;
            result = devcoreCommand(r, &code, 1, data, r->urmMap.totalBytes, kAuxReadTimeout);
            if (result != 1) devcoreSetError("Aux write failed on 2nd URM read for %s", r->name);
        } else if (devcoreIsPlainImu(*r)) {
            // A plain IMU takes just the first aux byte, written to register 167. A queued port
            // gets it as a command, other ports as a memory write.
            const uint8_t value = r->aux[0];
            if (r->port->queued) {
                const uint8_t command[3] = {DEVCORE_CMD_SET_REGISTER, 167, value};
                result = devcoreSendCommand(r, command, 3, -1, 0.01);
            } else {
                result = devcoreSetMemoryBlock(r, 167, 1, &value);
            }
            if (result == 1)
                r->auxPending = 0;
            else
                devcoreSetError("Aux write failed for %s", r->name);
        }
    }
    return result;
}
