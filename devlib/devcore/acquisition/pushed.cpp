// Pushed acquisition: arming devices for pushed replies, the asynchronous start with its
// keep-alives, and the asynchronous and synchronous reads that drain what the ports hold.
#include <algorithm>
#include <cstring>

#include "devlib/devcore/acquisition/acquisition.h"
#include "devlib/devcore/core/core.h"
#include "devlib/devcore/radio/radio.h"
#include "devlib/devcore/transport/commands.h"
#include "devlib/devcore/transport/transport.h"
#include "devlib/timeutil.h"
#include "devlib/vsdp/vsdp.h"

namespace {

// All times here are in seconds.
constexpr double kStartTimeout = 0.04;
constexpr double kKeepAliveEvery = 0.25;
constexpr double kWatchdog = 0.5;
constexpr double kTriggerSettle = 0.00025;
constexpr double kCameraSettle = 2.0;
constexpr double kArmTransmitterTimeout = 30.0;
constexpr double kArmVsdpTimeout = 0.05;
constexpr int kCameraSharing = 0x01;

bool recoveryOrUnanswered(int state) {
    return state == READ_NO_START_ANSWER || devcoreInRecovery(state);
}

// Two conditions must hold: a quarter of a second has passed since the last resend, and sendEnd
// has moved on since then, as the reads do when a sample arrives. With a resend at 10.00 and a
// sample read at 10.20, a keep-alive is due at 10.26; without that sample none would be.
bool timeToKeepAlive(const DeviceRecord& r, double now) {
    return now - r.push.lastResend > kKeepAliveEvery && r.push.lastResend < r.sendEnd;
}

void sendKeepAlive(DeviceRecord* r, double now) {
    // Devices that do not run with acknowledgement get no keep-alive.
    if (!r->acq.acknowledge || !timeToKeepAlive(*r, now)) return;
    DeviceRecord* target = r;
    uint8_t code = DEVCORE_CMD_KEEP_ALIVE;
    DeviceRecord* rx = devcoreRadioReceiver(r);
    // A radio device whose receiver acknowledges is kept alive through the receiver, with the
    // receiver's own command. The resend time is still noted on the device itself.
    if (devcoreIsRadioDevice(*r) && rx && rx->acq.acknowledge) {
        code = DEVCORE_CMD_RECEIVER_KEEP_ALIVE;
        target = rx;
    } else if (devcoreIsVsdp(*r)) {
        // A VSDP device has no separate keep-alive here; its streaming command is repeated.
        code = VSDP_CMD_START_STREAMING;
    }
    r->push.lastResend = now;
    devcoreSendCommand(target, &code, 1, -1, kStartTimeout);
}

// Arms the device and the others that answer through the start's target.
void armStarted(DeviceRecord* r, DeviceRecord* target) {
    devcoreArmPushedReply(r);
    for (int i = 0; i < g_devcore.deviceCount; ++i) {
        DeviceRecord& d = g_devcore.records[i];
        if (&d == r) continue;
        const bool throughTarget = devcoreRadioReceiver(&d) == target || devcoreTransmitterOf(d) == target;
        // Applies only when the start went to a target other than the device itself. The devices
        // behind that target were started by the same command, so they are armed too, except
        // transmitters and sleeping devices.
        const bool sameTarget = throughTarget && target != r && !devcoreIsTransmitter(d) &&
                                devcoreActiveReply(d).state != READ_ASLEEP;
        const bool transmitter =
            devcoreIsTransmitter(d) && r->stationNumber >= 0 && d.stationNumber == r->stationNumber;
        // The transmitter's reply timeout counts from sendEnd, so that time is refreshed before
        // arming. With an old value its timeout could already have run out.
        if (transmitter) d.sendEnd = timeutilNow();
        if (sameTarget || transmitter) devcoreArmPushedReply(&d);
    }
}

// Sends the start to one device. 1 armed (pulse: a trigger pulse is due), else the failure.
int startDevice(DeviceRecord* r, ClassList* list, bool* pulse) {
    DeviceRecord* target = r;
    if (devcoreIsRadioDevice(*r)) {
        DeviceRecord* t = devcoreTransmitterOf(*r);
        // Done before the start, because on a shared port the start itself goes through this
        // transmitter.
        if (t && devcoreRestoreTxRegisters(t) != 1) {
            devcoreSetError("Failed to restore TX registers for %s", t->name);
            return 0;
        }
        // On a port several devices share, the start goes to the device's transmitter, which
        // passes it on in its own sending slot.
        if (r->port->shared) {
            target = t;
            if (target == nullptr) {
                devcoreSetError("No receiver associated with %s", r->name);
                return 0;
            }
        }
    }
    // The start's answer comes after the start: what the port held before it is no one's.
    const int dropped = devcoreDropUnclaimedInput(r);
    if (dropped != 1) return dropped;
    const uint8_t start = DEVCORE_CMD_START;
    const int sent = devcoreSendCommand(target, &start, 1, 0, kStartTimeout);
    if (sent != 1) {
        devcoreSetError("Error sending start to %s", target->name);
        return sent;
    }
    // The start itself counts as the first keep-alive.
    r->push.lastResend = timeutilNow();
    // A device that pushes already takes the start for a keep-alive and does not echo it: its
    // own sample tells that it runs.
    const bool bySample = target == r;
    // A VSDP device counts as answered without any wait. For the others, a sample is accepted as
    // the answer only if the start went to the device itself; through a transmitter only the
    // transmitter's reply counts.
    const bool answered = devcoreIsVsdp(*r) ||
                          (bySample ? devcoreWaitReplyOrSample(r) : devcoreWaitReply(target, nullptr)) == 1;
    ++r->attempts;
    if (!answered) {
        // A missing answer is not an error of the whole start: the state records it, the failure
        // is counted and 1 is returned so that the next devices are still started. The port is
        // marked queued so that later reads still service it.
        devcoreActiveReply(*r).state = READ_NO_START_ANSWER;
        r->port->queued = 1;
        ++r->failures;
        return 1;
    }
    if (devcoreIsCameraStationType(r->stationType) && devcoreEnableCameraSharing(r->port) != 1) {
        devcoreSetError("Failed to set camera transmit sharing");
        return 1;
    }
    armStarted(r, target);
    // Only the request for a pulse is noted here. The caller gives one pulse after all devices are
    // started, so that they begin together.
    if (list == &devcoreClass(CLASS_IMUS) && !(list->flags & DEVCORE_IMUS_ON_USB_BRIDGE)) *pulse = true;
    return 1;
}

// Services every queued port of the range (or the one port) until none holds a whole frame.
int drainPorts(StationPort* only, double began) {
    const DevcoreOpenSettings& o = g_devcore.open;
    for (;;) {
        bool more = false;
        for (int p = o.firstPort; p <= o.lastPort; ++p) {
            StationPort* port = &g_devcore.ports[p];
            if ((only && port != only) || !port->open || !port->queued) continue;
            // Any result but DEV_PENDING counts as more work, failures included. The watchdog is
            // therefore what ends the loop if a port never runs empty.
            if (devcoreServicePort(port) != DEV_PENDING) more = true;
        }
        if (!more) return 1;
        if (timeutilNow() - began > kWatchdog) {
            devcoreSetError("Watchdog timer expired reading pushed replies");
            return 0;
        }
    }
}

double samplePeriod(const DeviceRecord& r) {
    // The divisor counts milliseconds here: a value of 10 gives a period of 0.01 s.
    return devcoreIsVsdp(r) ? r.vsdpSettings.rateDivisor / 1000.0 : r.acq.period;
}

// The one-second window of replies received: a window that lost more than half its replies
// sets the missed count the link check turns into the link state.
void closeWindow(DeviceRecord* r, double began) {
    const double elapsed = began - r->push.windowStart;
    if (elapsed <= 1.0) return;
    const double period = samplePeriod(*r);
    // Periods of about half a second expect no reply in a window: nothing to divide by.
    const int expected = period > 0 ? static_cast<int>(elapsed / period) - 1 : 0;
    if (expected > 0) {
        // More replies than expected count as none lost, not as a negative number.
        const int lost = std::max(expected - r->push.windowReplies, 0);
        const int percentage = lost * 100 / expected;
        // With 99 expected and 40 received, 59 are lost, which is 59 percent, and failures is
        // raised to 59. With 60 received the loss is 39 percent and failures stays as it was.
        // Setting attempts to 100 makes failures read as a percentage.
        if (percentage > 50 && percentage > r->failures) r->failures = percentage;
        r->attempts = 100;
    }
    r->push.windowStart = began;
    r->push.windowReplies = 0;
}

// Without a place the sample is still decoded, into a scratch record, so that a bad sample is
// noticed even when the caller does not want the data. The camera reply needs no decoding and is
// copied as it stands.
int decodeInto(DeviceRecord* r, int classType, void* place) {
    switch (classType) {
        case DEVCORE_TYPE_CAMERA:
            if (place) std::memcpy(place, r->cameraReply, sizeof(CameraData));
            return 1;
        case DEVCORE_TYPE_VSDP:
        case DEVCORE_TYPE_TAMBLIN: {
            VsdpData scratch;
            return devcoreDecodeVsdpSample(r, place ? static_cast<VsdpData*>(place) : &scratch);
        }
        default: {
            ImuData scratch;
            return devcoreDecodeImuSample(r, place ? static_cast<ImuData*>(place) : &scratch);
        }
    }
}

int copyReply(DeviceRecord* r, int classType) {
    PushedReply& reply = devcoreActiveReply(*r);
    // VSDP samples have no item map to copy through; their decoder works from the record directly.
    if (devcoreIsVsdpType(classType)) return 1;
    const DataItemMap& map = classType == DEVCORE_TYPE_CAMERA ? r->cameraMap : r->imuMap;
    return devcoreCopyReplyItems(r, map, reply.data, map.totalBytes);
}

// The place of the record in the output array: its handle's index, or 0 for a single device.
void* placeOf(ClassList* list, DeviceRecord* single, void** out, const DeviceRecord* r) {
    if (out == nullptr) return nullptr;
    if (single) return out[0];
    // If several handles share the record, the first one's place is used. A record without a
    // handle gets null and is decoded into scratch.
    for (int i = 0; i < list->handleCount; ++i)
        if (list->handles[i].record == r) return out[i];
    return nullptr;
}

// How long before the end of its period a read may already be delivered. Reads inside a cycle use
// 0.2 ms. The last read leaves more room, growing with the number of Corrins when they have URM
// parts: three of them on one of these radios give 3 * 0.5 + 2 = 3.5 ms.
double syncMargin(int index, int readCount, double period) {
    double margin = 0.0002;
    if (index >= readCount - 1) {
        const int n = (devcoreClass(CLASS_CORRIN).flags & DEVCORE_CORRIN_URM_PARTS)
                          ? devcoreClass(CLASS_CORRIN).deviceCount
                          : 0;
        const int radio = DEVCORE_RADIO_1024 | DEVCORE_RADIO_2048 | DEVCORE_RADIO_4096;
        if (g_devcore.acquisition.radioKinds & radio)
            margin = n * 0.0005 + 0.002;
        else
            margin = n > 0 ? n * 0.0005 + 0.0015 : 0.0008;
    }
    // The cap keeps the margin below the period itself: at a period of 5 ms, a margin of 3.5 ms is
    // cut to 2 ms.
    return std::min(margin, 0.4 * period);
}

}  // namespace

// Sends nothing. It only tells the transport which frame to expect from a device that is already
// running, how long it is and by when it should come. The caller must have set sendEnd, since the
// timeout counts from it.
void devcoreArmPushedReply(DeviceRecord* record) {
    DeviceRecord* r = record;
    r->port->queued = 1;
    r->push.readPending = 1;
    devcoreActiveReply(*r).state = READ_WAITING;
    r->push.firstSampleAfterArming = 1;
    uint8_t code = DEVCORE_CMD_READ_IMU;
    int d = r->imuMap.totalBytes;
    double timeout = 0;
    if (devcoreIsTransmitter(*r)) {
        // A transmitter is armed for its battery reply, which is allowed far more time than a
        // sample.
        code = DEVCORE_CMD_GET_BATTERY;
        d = r->linkMap.totalBytes;
        timeout = kArmTransmitterTimeout;
    } else if (devcoreIsVsdp(*r)) {
        code = VSDP_CMD_START_STREAMING;
        d = r->vsdpSettings.replyLength;
        timeout = kArmVsdpTimeout;
    } else {
        // The device may take one whole cycle to answer: 4 reads at 2.5 ms allow 10 ms. Without a
        // read count, 50 ms is used.
        timeout = r->acq.readCount > 0 ? r->acq.readCount * r->acq.period : 0.05;
        // The flags mark which reads of the cycle have been decoded. Left over from the last
        // cycle, they would make fresh samples look as if they had been used.
        r->push.cycleFlags = 0;
        r->acqExtras.sampleTime = r->sendEnd;
    }
    // The missed-reply window counts from the start: one left from before the last idle (or
    // never begun) would take a stream just started for lost.
    if (!devcoreIsTransmitter(*r)) {
        r->push.windowReplies = 0;
        r->push.windowStart = timeutilNow();
    }
    devcoreSetReplyPending(r, static_cast<uint8_t>((r->frame.address << 4) | code), d, timeout, r->sendEnd);
}

int devcoreEnableCameraSharing(StationPort* port) {
    DeviceRecord* camera = nullptr;
    for (int i = 0; i < g_devcore.deviceCount && !camera; ++i)
        if (g_devcore.records[i].port == port && devcoreIsCamera(g_devcore.records[i]))
            camera = &g_devcore.records[i];
    // Also the way out for repeated calls: once the bit is noted in cameraControl, the command is
    // not sent again.
    if (camera == nullptr || (camera->cameraControl & kCameraSharing)) return 1;
    // A camera that is pushing has its pending read dropped after a pause, so that the register
    // command below does not meet a read still marked as waiting.
    if (devcoreActiveReply(*camera).state == READ_WAITING) {
        timeutilSleep(kCameraSettle);
        camera->push.readPending = 0;
        devcoreActiveReply(*camera).state = READ_IDLE;
    }
    // The register is written whole, so the known control bits are sent along with the sharing
    // bit; sending that bit alone would clear the others.
    const uint8_t command[3] = {DEVCORE_CMD_SET_REGISTER, 4,
                                static_cast<uint8_t>(camera->cameraControl | kCameraSharing)};
    const int result = devcoreSendCommand(camera, command, 3, 0, 0.05);
    if (result != 1) {
        devcoreSetError("Failed to set control register for %s", camera->name);
        return result;
    }
    devcoreWaitReply(camera, nullptr);
    camera->cameraControl |= kCameraSharing;
    return 1;
}

// Can be called again and again while the devices run. Depending on its state, each device gets a
// start, a keep-alive, a recovery step or nothing.
int devcoreAsyncStart(DeviceRecord* record, ClassList* list) {
    DeviceSelection selection;
    if (!devcoreSelectDevices(record, list, &selection)) {
        devcoreSetError("Failed to get list of %s for start", list->name);
        return 0;
    }
    const double now = timeutilNow();
    bool pulse = false;
    bool turnFailed = false;
    // Collects the latest sendEnd of the commands sent, so that the trigger pulse does not come
    // before the last of them is out.
    double latest = now;
    for (DeviceRecord* r : selection) {
        if (devcoreIsCorrin(*r)) r->activeReadState = 0;
        const int state = devcoreActiveReply(*r).state;
        // A recovery turn that has just ended the recovery is followed by the start at once.
        int turn = 0;
        const bool recovering = state == READ_RECOVERY_READY || state == READ_RECOVERY_ANSWERED ||
                                state == READ_RECOVERY_TIMED_OUT;
        if (recovering) {
            turn = devcoreRecoverStep(r);
            // A failed turn leaves the device in recovery; the others are still served.
            if (turn == 0) turnFailed = true;
            if (turn == DEV_PENDING && devcoreIsPlainImu(*r)) latest = std::max(latest, r->sendEnd);
        }
        if (state == READ_WAITING || state == READ_COMPLETE) {
            sendKeepAlive(r, now);
        } else if ((state >= READ_ARMED && state <= READ_IDLE) || state >= READ_RECOVERY_PENDING ||
                   (recovering && turn == 1)) {
            // The decision uses the state read before the recovery step, which may have changed
            // it; this is why a finished turn is tested separately. A failed start ends the loop,
            // and the devices after it are not started in this call.
            const int result = startDevice(r, list, &pulse);
            if (result != 1) return result;
            latest = std::max(latest, r->sendEnd);
        }
        // 1 (timed out), 10 (asleep) and 12 (a recovery step awaited) are left to the reads.
    }
    if (record == nullptr) list->readPending = 1;
    if (pulse) {
        // Normally latest is already past and the sleep is the 0.25 ms minimum. If the last
        // command is still going out for another 1 ms, that is waited for instead.
        timeutilSleep(std::max(latest - timeutilNow(), kTriggerSettle));
        const int result = devcoreToggleTrigger(nullptr);
        if (result != 1) {
            devcoreSetError("Error triggering %s start", list->name);
            return result;
        }
    }
    // The links are checked even after a failed recovery turn, so the other devices' link states
    // stay current.
    const int links = devcoreCheckLinks(selection.begin(), selection.count);
    return turnFailed ? 0 : links;
}

// Drains the ports, then delivers only when no selected device is still waiting. Until then
// finished samples stay READ_COMPLETE in their records and the caller gets DEV_PENDING.
int devcoreAsyncRead(DeviceRecord* record, ClassList* list, void** out) {
    const int type = list->classType;
    if (type != DEVCORE_TYPE_IMU && type != DEVCORE_TYPE_CAMERA && !devcoreIsVsdpType(type)) {
        devcoreSetError("Asynchronous read not supported for %s", list->name);
        return 0;
    }
    DeviceSelection selection;
    if (!devcoreSelectDevices(record, list, &selection)) {
        devcoreSetError("Failed to get device list for %s for read", list->name);
        return 0;
    }
    const double began = timeutilNow();
    // A read of one device services only its own port; several devices need all queued ports.
    if (!drainPorts(selection.count == 1 ? selection.begin()[0]->port : nullptr, began)) return 0;
    bool waiting = false, decode = false, answered = false;
    for (DeviceRecord* r : selection) {
        PushedReply& reply = devcoreActiveReply(*r);
        switch (reply.state) {
            case READ_WAITING:
                waiting = true;
                break;
            case READ_TIMED_OUT:
            case READ_DECODE_ERROR:
                if (!devcoreIsCamera(*r)) {
                    // The device is set to wait again for the next call, but waiting is not raised
                    // for it. One late device therefore does not hold back the samples of the
                    // others in this pass.
                    reply.state = READ_WAITING;
                    r->sendEnd = began;
                }
                break;
            case READ_COMPLETE:
                decode = answered = true;
                r->sendEnd = began;
                break;
            case READ_NO_START_ANSWER:
            case READ_RECOVERY_READY:
            case READ_RECOVERY_ANSWERED:
            case READ_RECOVERY_TIMED_OUT:
            case READ_RECOVERY_PENDING:
                // Devices in recovery or without a start answer count as answered, so the read
                // returns 1 although they bring no sample. Otherwise a caller could wait for them
                // without end instead of calling the start again.
                answered = true;
                break;
            default:
                break;
        }
        // Sleeping and recovering devices are left out of the reply window, since their silence is
        // expected and must not count as loss.
        const bool windowed = devcoreIsPlainImu(*r) || devcoreIsVsdp(*r);
        if (windowed && !(reply.state >= READ_ASLEEP && reply.state <= READ_RECOVERY_PENDING))
            closeWindow(r, began);
    }
    int result = DEV_PENDING;
    if (!waiting) {
        if (decode) {
            for (DeviceRecord* r : selection) {
                PushedReply& reply = devcoreActiveReply(*r);
                if (reply.state != READ_COMPLETE) continue;
                if (!copyReply(r, type)) {
                    devcoreSetError("Error copying data for %s", r->name);
                    reply.state = READ_DECODE_ERROR;
                    ++r->failures;
                    continue;
                }
                if (!decodeInto(r, type, placeOf(list, record, out, r))) {
                    reply.state = READ_DECODE_ERROR;
                    ++r->failures;
                }
                r->push.firstSampleAfterArming = 0;
            }
            // All devices are set waiting together after decoding, including those with a decode
            // error. Recovering and unanswered ones keep their state, because the next start needs
            // it.
            for (DeviceRecord* r : selection) {
                PushedReply& reply = devcoreActiveReply(*r);
                if (!recoveryOrUnanswered(reply.state)) reply.state = READ_WAITING;
            }
        }
        // If no device is waiting or answered, for example because all have just timed out, there
        // is nothing to deliver and the read stays pending.
        result = answered ? 1 : DEV_PENDING;
    }
    return devcoreCheckLinks(selection.begin(), selection.count) ? result : 0;
}

// All devices share one cycle of readCount reads, and syncCycleIndex says which read is next. Only
// the IMU read moves the index; the URM read uses its return to 0 as the end of the cycle.
int devcoreSyncRead(DeviceRecord* record, ClassList* list, void** out) {
    ClassList& imus = devcoreClass(CLASS_IMUS);
    const bool imuClass = list == &imus;
    if (!imuClass && list != &devcoreClass(CLASS_URMS)) {
        devcoreSetError("Synchronous read not supported for %s", list->name);
        return 0;
    }
    if (record) {
        devcoreSetError("Single-device reads not supported in synchronous push mode");
        return 0;
    }
    DeviceSelection selection;
    if (!devcoreSelectDevices(nullptr, list, &selection)) return 0;
    // A Corrin holds separate pushed replies for the two classes; this selects the one that
    // devcoreActiveReply gives below.
    for (DeviceRecord* r : selection)
        if (devcoreIsCorrin(*r)) r->activeReadState = imuClass ? 0 : 1;
    const double began = timeutilNow();
    if (!drainPorts(nullptr, began)) return 0;
    DevcoreAcquisitionState& acq = g_devcore.acquisition;
    const int index = acq.syncCycleIndex;
    bool complete = true;
    for (DeviceRecord* r : selection) {
        PushedReply& reply = devcoreActiveReply(*r);
        // The bit for this index shows that the Corrin was already decoded for this read, so a
        // complete reply is not used twice. For index 2 the bit is 4.
        if (imuClass && devcoreIsCorrin(*r) && reply.state == READ_COMPLETE &&
            (r->push.cycleFlags & (1 << index)))
            reply.state = READ_WAITING;
        if (reply.state == READ_WAITING) complete = false;
    }
    // The period and read count of the first device stand for the whole class, so the devices are
    // expected to run on the same cycle.
    const DeviceRecord* first = selection.begin()[0];
    const int readCount = std::max(first->acq.readCount, 1);
    if (imuClass && complete) {
        const double period = first->acq.period;
        // Keeps the reads evenly spaced even if all samples came early. For the second of two
        // reads at a period of 5 ms with a margin of 0.8 ms, delivery waits until 9.2 ms after the
        // cycle start.
        const double deadline = period * (index + 1) - syncMargin(index, readCount, period);
        if (timeutilNow() < acq.syncCycleStart + deadline) complete = false;
    }
    if (complete) {
        // Copying goes by device and decoding by handle, because handles can share one device.
        // Doing both in the handle loop would copy the same reply more than once.
        for (DeviceRecord* r : selection) {
            PushedReply& reply = devcoreActiveReply(*r);
            if (reply.state != READ_COMPLETE) continue;
            const DataItemMap& map = imuClass ? r->imuMap : r->urmMap;
            if (!devcoreCopyReplyItems(r, map, reply.data, map.totalBytes)) {
                devcoreSetError("Error copying data for %s", r->name);
                reply.state = READ_DECODE_ERROR;
                return 0;
            }
        }
        for (int i = 0; i < list->handleCount; ++i) {
            DeviceRecord* r = list->handles[i].record;
            PushedReply& reply = devcoreActiveReply(*r);
            if (reply.state != READ_COMPLETE) continue;
            void* place = out ? out[i] : nullptr;
            int ok = 1;
            if (!imuClass) {
                UrmData scratch;
                ok = devcoreDecodeUrmSample(r, list->handles[i].subUnit,
                                            place ? static_cast<UrmData*>(place) : &scratch);
            } else if (!(devcoreIsCorrin(*r) && !r->urmPart && !devcoreIsLinked(*r) && r->build < 58 &&
                         index == 0)) {
                ImuData scratch;
                ok = devcoreDecodeImuSample(r, place ? static_cast<ImuData*>(place) : &scratch);
                // Set even if decoding failed, so the same reply is not tried again for this read.
                r->push.cycleFlags |= 1 << index;
            }
            if (!ok) {
                reply.state = READ_DECODE_ERROR;
                ++r->failures;
            }
        }
    }
    int result = DEV_PENDING;
    if (imuClass) {
        if (complete) {
            // Wraps at the end of the cycle: with 4 reads, index 3 is followed by 0.
            acq.syncCycleIndex = (index + 1) % readCount;
            for (DeviceRecord* r : selection) {
                PushedReply& reply = devcoreActiveReply(*r);
                if (recoveryOrUnanswered(reply.state)) continue;
                // At the end of the cycle the devices are only armed, no longer waiting. Within
                // the cycle they wait for the next sample, except a Corrin with a URM part that
                // has already been decoded in this cycle.
                if (acq.syncCycleIndex == 0)
                    reply.state = READ_ARMED;
                else if (devcoreIsCorrin(*r) && r->urmPart && r->push.cycleFlags)
                    reply.state = READ_ARMED;
                else if (r->push.readPending)
                    reply.state = READ_WAITING;
            }
            result = 1;
        }
    } else {
        for (DeviceRecord* r : selection)
            if (devcoreActiveReply(*r).state == READ_COMPLETE) devcoreActiveReply(*r).state = READ_ARMED;
        if (complete) {
            // The URM read is finished only once the IMU reads have completed their cycle; until
            // then it stays pending.
            result = acq.syncCycleIndex == 0 ? 1 : DEV_PENDING;
        } else if (acq.syncCycleIndex == 0) {
            // The cycle has ended, so a URM still waiting is counted as failed and the read
            // returns 1 instead of going on waiting.
            for (DeviceRecord* r : selection)
                if (devcoreActiveReply(*r).state == READ_WAITING) ++r->failures;
            result = 1;
        }
    }
    return devcoreCheckLinks(selection.begin(), selection.count) ? result : 0;
}

namespace {

// The VSDP device of the handle (null for all) in *record; 0 when the class has none or the
// handle is another class's.
int selectVsdp(DeviceHandle* handle, const char* failure, DeviceRecord** record) {
    devcoreClearError();
    ClassList& vsdp = devcoreClass(CLASS_VSDP);
    *record = nullptr;
    if (vsdp.handleCount == 0) {
        devcoreSetError("No %s available", vsdp.name);
        return 0;
    }
    if (handle == nullptr) return 1;
    *record = devcoreSlotRecord(handle, DEVCORE_TYPE_VSDP, DEVCORE_TYPE_TAMBLIN, failure);
    return *record != nullptr;
}

}  // namespace

int devcoreVsdpStart(DeviceHandle* handle) {
    DeviceRecord* record = nullptr;
    if (!selectVsdp(handle, "Can't start VSDP with supplied handle", &record)) return 0;
    return devcoreAsyncStart(record, &devcoreClass(CLASS_VSDP));
}

// With a handle the sample goes to data[0]. With a null handle, data needs a place for every VSDP
// handle, in handle order; single entries may be null.
int devcoreVsdpRead(DeviceHandle* handle, VsdpData** data) {
    DeviceRecord* record = nullptr;
    if (!selectVsdp(handle, "Can't read VSDP with supplied handle", &record)) return 0;
    return devcoreAsyncRead(record, &devcoreClass(CLASS_VSDP), reinterpret_cast<void**>(data));
}
