// Polled acquisition: the polled start of IMUs and URMs, the polled read that asks every device
// before it collects any reply, and the dispatch of the reads on the class output mode.
#include <algorithm>
#include <cstring>

#include "devlib/devcore/acquisition/acquisition.h"
#include "devlib/devcore/core/core.h"
#include "devlib/devcore/radio/radio.h"
#include "devlib/devcore/transport/commands.h"
#include "devlib/devcore/transport/transport.h"
#include "devlib/timeutil.h"

namespace {

// All times here are in seconds. The give-up limit is measured from the end of the start, not from
// the latest read command.
constexpr int kSeveralPerPort = 0x4000;
constexpr int kHubsBeaconsAfterStart = 0x80;
constexpr double kStartTimeout = 0.04;
constexpr double kReadTimeout = 0.015;
constexpr double kReadGap = 0.006;
constexpr double kGiveUpAfter = 0.04;
constexpr double kCorrinUrmHold = 1.0;

// A start that is answered leaves its slot DUE. Sending the read makes it AWAITED, a reply makes
// it REPLIED and decoding makes it DONE. A failed reply puts the slot back to DUE for another try,
// or to DONE once it is given up. HELD exists only inside a start, for a Corrin whose URM read is
// still running.
enum SlotState { SLOT_DUE = 0, SLOT_REPLIED = 1, SLOT_DONE = 2, SLOT_AWAITED = 3, SLOT_HELD = 4 };

bool isImuClass(const ClassList* list) {
    return list == &devcoreClass(CLASS_IMUS);
}

// Quiet while polling: a single missing reply must not overwrite the last-error text.
struct QuietReports {
    // The member initializer runs before the constructor body, so the old setting is saved before
    // it is zeroed.
    int saved = g_devcore.switches.report;
    QuietReports() { g_devcore.switches.report = 0; }
    ~QuietReports() { g_devcore.switches.report = saved; }
};

// An IMU start is a single byte. A URM start also carries the measuring window, with both channels
// packed into one byte (channels 2 and 3 give 0x23), then a counter for linked devices, then the
// aux bytes cut to what the command can hold.
int sendStart(DeviceRecord* r, bool imuClass) {
    uint8_t command[DEVCORE_MAX_COMMAND];
    int n = 0;
    if (imuClass) {
        command[n++] = devcoreIsCorrin(*r) ? DEVCORE_CMD_CORRIN_START : DEVCORE_CMD_START;
    } else {
        const UrmWindow& w = r->urmWindow;
        command[n++] = DEVCORE_CMD_URM_START;
        command[n++] = w.start;
        command[n++] = w.length;
        command[n++] = static_cast<uint8_t>((w.channelA << 4) | (w.channelB & 0x0F));
        if (devcoreIsLinked(*r)) command[n++] = ++r->push.startCounter;
        const int aux = std::min<int>(r->joystick.auxLength, DEVCORE_AUX_SIZE);
        for (int i = 0; i < aux && n < DEVCORE_MAX_COMMAND; ++i) command[n++] = r->aux[i];
    }
    const int result = devcoreSendCommand(r, command, n, 0, kStartTimeout);
    if (result != 1) devcoreSetError("Failed to send start to %s", r->name);
    return result;
}

int readCode(const DeviceRecord& r, bool imuClass) {
    if (!devcoreIsCorrin(r)) return DEVCORE_CMD_READ_IMU;
    return imuClass ? DEVCORE_CMD_CORRIN_READ_IMU : DEVCORE_CMD_CORRIN_READ_URM;
}

// Sends the read command to every device whose slot is due. pending: some read is still to come.
int sendReads(const DeviceSelection& selection, bool imuClass, const char* label, bool* pending) {
    const double now = timeutilNow();
    for (DeviceRecord* r : selection) {
        ReadSlot& slot = r->slots[r->activeSlot];
        // A device with a reply outstanding is not asked again, so repeated calls are harmless
        // while an answer is on its way.
        if (r->replyPending || slot.state != SLOT_DUE) continue;
        // With high-resolution time the start does not sleep, so the gap is kept here instead: 4
        // ms after the start the slot stays DUE and a later call sends the read.
        if (g_devcore.switches.highResTime && now - slot.time < kReadGap) {
            *pending = true;
            continue;
        }
        const uint8_t code = static_cast<uint8_t>(readCode(*r, imuClass));
        const int d = devcoreMap(r, slot.map).totalBytes;
        if (imuClass && devcoreIsLinked(*r) && slot.retries == 0) {
            // A linked IMU answers its start with the first sample: only the reply is awaited.
            devcoreSetReplyPending(r, static_cast<uint8_t>((r->frame.address << 4) | code), d, kReadTimeout,
                                   now);
        } else {
            // A linked IMU gets here only after its awaited first sample was missed, as retries is
            // then at least 1.
            const int result = devcoreSendCommand(r, &code, 1, d, kReadTimeout);
            if (result != 1) {
                devcoreSetError("Error sending %s read to %s", label, r->name);
                return result;
            }
        }
        slot.state = SLOT_AWAITED;
        *pending = true;
    }
    return 1;
}

int collectReplies(const DeviceSelection& selection, const char* label, bool* pending) {
    uint8_t data[DEVCORE_BUFFER_SIZE];
    for (DeviceRecord* r : selection) {
        ReadSlot& slot = r->slots[r->activeSlot];
        // Both conditions matter: the slot says that this class asked, and replyPending says that
        // the transport still expects the answer.
        if (slot.state != SLOT_AWAITED || !r->replyPending) continue;
        int result;
        {
            QuietReports quiet;
            result = devcoreReceiveReply(r, data);
        }
        if (result == 0) {
            devcoreSetError("Error waiting for %s read reply from %s", label, r->name);
            return 0;
        }
        // The reply is copied into the record at once but decoded later, so that one reply can
        // serve several handles. An attempt is counted when a slot is answered or given up, not
        // for each retry.
        if (result == 1) {
            slot.state = SLOT_REPLIED;
            const DataItemMap& map = devcoreMap(r, slot.map);
            if (!devcoreCopyReplyItems(r, map, data, map.totalBytes)) {
                devcoreSetError("Error copying %s data for %s", label, r->name);
                return 0;
            }
            ++r->attempts;
        } else if (result == 98) {
            *pending = true;
        } else if (++slot.retries > 1 && timeutilNow() - slot.time >= kGiveUpAfter) {
            // Giving up takes at least two failures and 40 ms since the start. With failures at
            // 21, 36 and 51 ms, the first has too few retries and the second comes too early, so
            // both lead to a new read; the third ends the slot and counts as one failure.
            slot.state = SLOT_DONE;
            ++r->failures;
            ++r->attempts;
        } else {
            slot.state = SLOT_DUE;
            *pending = true;
        }
    }
    return 1;
}

// Decodes every replied slot into its handle's record; each handle has its own place in out.
void decodeReplied(ClassList* list, DeviceRecord* record, void** out, int subUnit, bool imuClass) {
    auto decode = [&](DeviceRecord* r, int unit, void* place) {
        // A handle without a place is skipped, yet its slot is still closed below, so the sample
        // is dropped rather than kept for the next call.
        if (r->slots[r->activeSlot].state != SLOT_REPLIED || place == nullptr) return;
        const int ok = imuClass ? devcoreDecodeImuSample(r, static_cast<ImuData*>(place))
                                : devcoreDecodeUrmSample(r, unit, static_cast<UrmData*>(place));
        if (!ok) ++r->failures;
    };
    if (record) {
        decode(record, subUnit, out ? out[0] : nullptr);
    } else {
        for (int i = 0; i < list->handleCount; ++i)
            decode(list->handles[i].record, list->handles[i].subUnit, out ? out[i] : nullptr);
    }
    DeviceSelection selection;
    devcoreSelectDevices(record, list, &selection);
    // Slots are closed only after the handle loop. Several handles can share one record through
    // their sub-units, and closing the slot inside decode would leave the later ones without data.
    for (DeviceRecord* r : selection)
        if (r->slots[r->activeSlot].state == SLOT_REPLIED) r->slots[r->activeSlot].state = SLOT_DONE;
}

}  // namespace

// All starts are sent before any answer is awaited, so the devices work on them in parallel. Only
// devices that answered get a DUE slot, and this is what the polled read acts on.
int devcorePolledStart(DeviceRecord* record, ClassList* list, const int* beaconIds, int count) {
    const bool imuClass = isImuClass(list);
    const char* label = imuClass ? "IMU" : "URM";
    const int hubFlags = devcoreClass(CLASS_HUBS).flags;
    if (record == nullptr && (list->flags & kSeveralPerPort))
        devcoreSetError("Multiple devices per port not supported for start");
    DeviceSelection selection;
    if (!devcoreSelectDevices(record, list, &selection)) {
        devcoreSetError("Failed to get %s device list for start", label);
        return 0;
    }
    if (imuClass && record == nullptr) list->readPending = 0;
    const double now = timeutilNow();
    for (DeviceRecord* r : selection) {
        // A port still queued for pushed replies has its push cancelled first, before the polled
        // commands go out on it.
        if (r->port->queued) devcoreCancelPush(r->port, 0);
        r->activeSlot = imuClass ? 0 : 1;
        r->slots[r->activeSlot].state = SLOT_DONE;
        // A Corrin serves both classes. If its URM read is unfinished and was started less than a
        // second ago, the IMU start passes it over; an older URM read no longer holds it back.
        if (imuClass && devcoreIsCorrin(*r) && r->push.readPending && r->slots[1].state != SLOT_DONE &&
            now - r->slots[1].time < kCorrinUrmHold)
            r->slots[0].state = SLOT_HELD;
    }
    // The hub flag decides whether the beacons are set before the starts or after their answers.
    // In this branch a failure returns before any start has been sent.
    if (!imuClass && !(hubFlags & kHubsBeaconsAfterStart) && devcoreSetBeaconIds(beaconIds, count) != 1) {
        devcoreSetError("Failed to set beacon ID(s)");
        return 0;
    }
    bool sent[DEVCORE_CLASS_CAPACITY] = {};
    for (int i = 0; i < selection.count; ++i) {
        DeviceRecord* r = selection.begin()[i];
        if (r->slots[r->activeSlot].state != SLOT_DONE) continue;
        const int result = sendStart(r, imuClass);
        if (result != 1) return result;
        sent[i] = true;
    }
    // last begins as 1 so that a selection in which every device is held, and nothing was sent, is
    // not reported as a failed start.
    int started = 0, last = 1;
    for (int i = 0; i < selection.count; ++i) {
        if (!sent[i]) continue;
        DeviceRecord* r = selection.begin()[i];
        {
            QuietReports quiet;
            last = devcoreWaitReply(r, nullptr);
        }
        if (last == 1) {
            ++started;
            r->slots[r->activeSlot].state = SLOT_DUE;
            if (!imuClass) {
                // The aux bytes and the window travelled with the start, so they are marked as
                // delivered only once the device has answered it.
                r->auxPending = 0;
                r->urmWindow.set = 0;
            }
            if (!devcoreIsLinked(*r)) ++r->attempts;
        } else {
            ++r->failures;
            ++r->attempts;
        }
    }
    // The start fails as a whole only if no device answered. Otherwise the silent ones are left to
    // their failure counts and the link check.
    if (started == 0 && last != 1) {
        devcoreSetError("%s start %s", label, last == DEV_TIMEOUT ? "timed out" : "failed");
        return last;
    }
    if (!imuClass && (hubFlags & kHubsBeaconsAfterStart) && devcoreSetBeaconIds(beaconIds, count) != 1) {
        devcoreSetError("Failed to set beacon ID(s)");
        return 0;
    }
    if (devcoreSetTrigger(nullptr, 1) != 1) {
        devcoreSetError("Error triggering pull start");
        return 0;
    }
    for (DeviceRecord* r : selection) {
        ReadSlot& slot = r->slots[r->activeSlot];
        if (slot.state == SLOT_DUE) {
            slot.retries = 0;
            // The end of the start is the time base for the read gap, the give-up limit and the
            // URM hold.
            slot.time = r->sendEnd;
            r->push.readPending = 1;
            // A new start of one class ends whatever the other class still had open on the same
            // device.
            r->slots[imuClass ? 1 : 0].state = SLOT_DONE;
        } else {
            // Devices that were held or did not answer are closed, so that the read does not wait
            // for them.
            slot.state = SLOT_DONE;
        }
    }
    if (record == nullptr) list->readPending = 1;
    if (imuClass && !g_devcore.switches.highResTime) timeutilSleep(kReadGap);
    return devcoreCheckLinks(selection.begin(), selection.count);
}

// Makes one pass and returns: 1 when every device is finished, DEV_PENDING when the caller must
// call again, anything else for a failure. Progress is kept in the slots between calls.
int devcorePolledRead(DeviceRecord* record, ClassList* list, int subUnit, void** out) {
    const bool imuClass = isImuClass(list);
    const char* label = imuClass ? "IMU" : "URM";
    const int pendingFlag = record ? record->push.readPending : list->readPending;
    if (!pendingFlag) {
        devcoreSetError("No read pending for %s", record ? record->name : list->name);
        return 0;
    }
    DeviceSelection selection;
    if (!devcoreSelectDevices(record, list, &selection)) {
        devcoreSetError("Failed to get device list for %s for read", list->name);
        return 0;
    }
    const int mine = imuClass ? 0 : 1;
    for (DeviceRecord* r : selection) {
        // A Corrin works for one class at a time. If the other class's slot is still open, this
        // class's slot is closed and the device is left out of this read.
        if (!devcoreIsCorrin(*r)) continue;
        r->activeSlot = mine;
        if (r->slots[1 - mine].state != SLOT_DONE) r->slots[mine].state = SLOT_DONE;
    }
    bool pending = false;
    int result = sendReads(selection, imuClass, label, &pending);
    if (result != 1) return result;
    if (!collectReplies(selection, label, &pending)) return 0;
    // What is still due or awaited keeps the read pending.
    pending = false;
    // The flag is worked out afresh because sendReads raises it for every device it asks, even
    // when the reply is collected in the same call.
    for (DeviceRecord* r : selection) {
        const int state = r->slots[r->activeSlot].state;
        if (state == SLOT_DUE || state == SLOT_AWAITED) pending = true;
    }
    if (pending) {
        // URMs that have replied are delivered while others are still awaited. IMU replies stay
        // REPLIED and are delivered together once the last device is finished.
        if (!imuClass) decodeReplied(list, record, out, subUnit, imuClass);
        return devcoreCheckLinks(selection.begin(), selection.count) ? DEV_PENDING : 0;
    }
    // The class's read ends only here, when every device is finished: a partial URM decode
    // leaves it pending for the next call.
    if (record == nullptr) list->readPending = 0;
    decodeReplied(list, record, out, subUnit, imuClass);
    // Runs after decoding, which closes the slots. A Corrin stays pending while either of its two
    // slots is open; other devices are done.
    for (DeviceRecord* r : selection)
        r->push.readPending =
            devcoreIsCorrin(*r) && !(r->slots[0].state == SLOT_DONE && r->slots[1].state == SLOT_DONE);
    return devcoreCheckLinks(selection.begin(), selection.count) ? 1 : 0;
}

int devcoreUrmPolledRead(DeviceRecord* record, int subUnit, UrmData** out) {
    ClassList& urms = devcoreClass(CLASS_URMS);
    for (;;) {
        const int result = devcorePolledRead(record, &urms, subUnit, reinterpret_cast<void**>(out));
        if (result != DEV_PENDING) return result;
        for (int i = 0; i < urms.deviceCount; ++i) {
            // Keeps polling only while every URM of the class is due or awaited. As soon as one of
            // them is finished, DEV_PENDING goes back to the caller, which may already have
            // partial data. The whole class is looked at even when a single device is read.
            const int state = urms.devices[i]->slots[1].state;
            if (state != SLOT_DUE && state != SLOT_AWAITED) return result;
        }
        timeutilSleep(0.0005);
    }
}

int devcoreReadImus(DeviceRecord* record, ImuData** out) {
    ClassList& imus = devcoreClass(CLASS_IMUS);
    if (imus.handleCount == 0) {
        devcoreSetError("No %s available", imus.name);
        return 0;
    }
    void** places = reinterpret_cast<void**>(out);
    switch (imus.outputMode) {
        case DEVCORE_MODE_POLLED:
            return devcorePolledRead(record, &imus, 0, places);
        case DEVCORE_MODE_ASYNC_PUSH:
            return devcoreAsyncRead(record, &imus, places);
        case DEVCORE_MODE_SYNC_PUSH:
            return devcoreSyncRead(record, &imus, places);
        default:
            devcoreSetError("Illegal mode %d", imus.outputMode);
            return 0;
    }
}

int devcoreReadUrms(DeviceRecord* record, int subUnit, UrmData** out) {
    ClassList& urms = devcoreClass(CLASS_URMS);
    if (urms.handleCount == 0) {
        devcoreSetError("No %s available", urms.name);
        return 0;
    }
    const int pending = record ? record->push.readPending : urms.readPending;
    if (pending) {
        if (urms.outputMode == DEVCORE_MODE_POLLED) return devcoreUrmPolledRead(record, subUnit, out);
        if (urms.outputMode == DEVCORE_MODE_SYNC_PUSH)
            return devcoreSyncRead(record, &urms, reinterpret_cast<void**>(out));
        devcoreSetError("Illegal mode %d", urms.outputMode);
        return 0;
    }
    // A URM read that was cancelled in synchronous push mode ends as a success with nothing
    // written to out, instead of as a missing start. Only the first URM is looked at.
    if (urms.outputMode == DEVCORE_MODE_SYNC_PUSH && urms.deviceCount > 0 &&
        urms.devices[0]->pushed[1].state == READ_CANCELLED)
        return 1;
    devcoreSetError("No read pending for %s", record ? record->name : urms.name);
    return 0;
}
