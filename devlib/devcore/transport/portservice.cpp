// Ports on which devices push their data: taking the pushed frames off the port's buffer in
// turn, what a port holds when a command's answer is to come, draining a port, stopping a
// device, and the link quality kept from the attempts.
#include <algorithm>
#include <cstdint>
#include <cstring>

#include "devlib/devcore/core/core.h"
#include "devlib/devcore/transport/commands.h"
#include "devlib/devcore/transport/transport.h"
#include "devlib/serutil.h"
#include "devlib/timeutil.h"

namespace {

constexpr double kDrainSettle = 0.05;
constexpr double kOverrunAge = 0.025;  // an untaken sample this old is given up for a new one
constexpr int kStopRepeats = 100;
constexpr int kBluetoothStopRepeats = 10;
constexpr int kNoRoom = -1;  // a frame at an offset the buffer has no room left for

bool takesPart(const DeviceRecord& r, const StationPort* port) {
    if (r.port != port || r.modeWord == 0) return false;
    const int state = r.pushed[r.activeReadState].state;
    return state == READ_WAITING || state == READ_COMPLETE || state == READ_RECOVERY_SENT;
}

// The echo of the device's pushed sample: the frame its arming expects, its read echo with its
// IMU map.
uint8_t sampleEcho(const DeviceRecord& r) {
    return static_cast<uint8_t>((r.frame.address << 4) | DEVCORE_CMD_READ_IMU);
}

// Whether the frame of the echo and d data bytes in the record's layout stands whole at the offset
// of its port's buffer with its checks right: 1 (its length in *length), 98 while the bytes there
// could still be it, 0 when they are not, kNoRoom when the buffer cannot hold it there. Reads
// what the port has; takes nothing.
int frameAt(const DeviceRecord& r, int offset, uint8_t echo, int d, int* length) {
    StationPort& port = *r.port;
    DevcoreFrameTarget layout = r.frame;
    const int header = devcoreReplyHeaderSize(layout, echo);
    const int total = devcoreReplyLength(layout, echo, d);
    if (total > DEVCORE_BUFFER_SIZE) return 0;  // never whole in the buffer
    int got = 0;
    if (!devcoreGatherInput(&port, offset + total, &got)) return 0;
    const int have = std::min(port.held - offset, header);
    if (have < 0 || !devcoreReplyBegins(layout, echo, port.rx + offset, have, d)) return 0;
    if (offset + total > DEVCORE_BUFFER_SIZE) return kNoRoom;
    if (port.held < offset + total) return DEV_PENDING;
    if (!devcoreCheckReply(layout, echo, port.rx + offset, total, d, nullptr, nullptr)) return 0;
    *length = total;
    return 1;
}

// Whether the echo is one of the three kinds of frame a Corrin tracker pushes.
bool corrinKind(uint8_t echo) {
    const int code = echo & 0x0F;
    return code == DEVCORE_PUSH_CORRIN_BOTH || code == DEVCORE_PUSH_CORRIN_IMU ||
           code == DEVCORE_PUSH_CORRIN_URM;
}

// What a frame of the echo carries for a device that takes part in the port service: the
// read-state word it fills and its data length; false when it is not a frame the device expects.
bool expectedFrame(const DeviceRecord& r, uint8_t echo, int* slot, int* d, bool* combined) {
    *combined = false;
    *slot = r.activeReadState;
    *d = r.expectedLength;
    if (!devcoreIsCorrin(r) || !corrinKind(echo))
        return echo == r.expectedEcho && r.pushed[*slot].state != READ_IDLE;
    switch (echo & 0x0F) {
        case DEVCORE_PUSH_CORRIN_BOTH:
            *combined = true;
            *slot = 0;
            *d = r.imuMap.totalBytes + r.urmMap.totalBytes;
            break;
        case DEVCORE_PUSH_CORRIN_IMU:
            *slot = 0;
            *d = r.imuMap.totalBytes;
            break;
        default:
            *slot = 1;
            *d = r.urmMap.totalBytes;
            break;
    }
    return r.pushed[*slot].state != READ_IDLE;
}

// What a frame at the head of the buffer carries for the device whose address it bears (see
// expectedFrame); a Corrin tracker's frame of its three kinds is what it is expected to send
// from now on.
bool chooseSlot(DeviceRecord& r, uint8_t echo, int* slot, int* d, bool* combined) {
    const bool expected = expectedFrame(r, echo, slot, d, combined);
    if (devcoreIsCorrin(r) && corrinKind(echo)) {
        r.expectedEcho = echo;
        r.expectedLength = *d;
    }
    return expected;
}

// A frame of the device with data, and so with check bytes, at the offset: one the port service
// takes for it (see expectedFrame), or its pushed sample, which nobody takes while it is not
// awaited. 1 with *length, 98, 0 or kNoRoom as frameAt. A lone echo byte is no frame here: any
// byte of that value would pass for it.
int deviceFrameAt(const DeviceRecord& r, int offset, int* length) {
    if (r.modeWord == 0) return 0;
    const uint8_t own = static_cast<uint8_t>(r.frame.address << 4);
    // The echoes its frames may carry: the one expected, its sample's and a Corrin tracker's
    // three kinds.
    const uint8_t echoes[] = {r.expectedEcho, sampleEcho(r),
                              static_cast<uint8_t>(own | DEVCORE_PUSH_CORRIN_BOTH),
                              static_cast<uint8_t>(own | DEVCORE_PUSH_CORRIN_IMU),
                              static_cast<uint8_t>(own | DEVCORE_PUSH_CORRIN_URM)};
    const int kinds = devcoreIsCorrin(r) ? 5 : 2;
    const bool takes = takesPart(r, r.port);
    bool pending = false, noRoom = false;
    for (int k = 0; k < kinds; ++k) {
        const uint8_t echo = echoes[k];
        if ((echo >> 4) != r.frame.address) continue;
        int slot = 0, d = 0;
        bool combined = false;
        if (!(takes && expectedFrame(r, echo, &slot, &d, &combined)))
            d = echo == sampleEcho(r) ? r.imuMap.totalBytes : 0;
        if (d <= 0) continue;
        const int found = frameAt(r, offset, echo, d, length);
        if (found == 1) return 1;
        if (found == DEV_PENDING) pending = true;
        if (found == kNoRoom) noRoom = true;
    }
    return noRoom ? kNoRoom : pending ? DEV_PENDING : 0;
}

// A frame at the offset of the port's buffer of any device on the port but those at the address
// skipped (-1: none). 1 with *length, 98 while the bytes there could still become one, 0, or
// kNoRoom when one could stand there but the buffer cannot hold it.
int anyFrameAt(StationPort& port, int skippedAddress, int offset, int* length) {
    bool pending = false, noRoom = false;
    for (int i = 0; i < g_devcore.deviceCount; ++i) {
        const DeviceRecord& r = g_devcore.records[i];
        if (r.port != &port || r.frame.address == skippedAddress) continue;
        const int found = deviceFrameAt(r, offset, length);
        if (found == 1) return 1;
        if (found == DEV_PENDING) pending = true;
        if (found == kNoRoom) noRoom = true;
    }
    return noRoom ? kNoRoom : pending ? DEV_PENDING : 0;
}

// The head of the buffer that no device takes now: a whole pushed sample (of a device that
// recovers, say) goes whole, so that none of its data bytes is taken for the start of a frame; one
// still coming is waited for (98); any other byte goes alone (0).
int dropUntaken(StationPort& port) {
    int length = 1;
    const int found = anyFrameAt(port, -1, 0, &length);
    if (found == DEV_PENDING) return DEV_PENDING;
    devcoreTakeBytes(&port, 0, found == 1 ? length : 1);
    return 0;
}

// Takes the device's own whole, checked samples out of the frames its port holds ahead of a
// command to it: nobody takes them, and they came before the command's answer. The other devices'
// frames stay for them; the walk ends at bytes that are no whole frame (yet).
void dropOwnSamples(DeviceRecord& r) {
    if (r.imuMap.totalBytes <= 0) return;
    StationPort& port = *r.port;
    int offset = 0;
    for (;;) {
        int length = 0;
        if (frameAt(r, offset, sampleEcho(r), r.imuMap.totalBytes, &length) == 1) {
            devcoreTakeBytes(&port, offset, length);
        } else if (anyFrameAt(port, r.frame.address, offset, &length) == 1) {
            offset += length;
        } else {
            return;
        }
    }
}

bool isImuFrame(const DeviceRecord& r, uint8_t echo) {
    if (devcoreIsCorrin(r))
        return (echo & 0x0F) == DEVCORE_PUSH_CORRIN_BOTH || (echo & 0x0F) == DEVCORE_PUSH_CORRIN_IMU;
    return devcoreIsPlainImu(r) || devcoreIsVsdp(r);
}

// Takes the frame at the head of the buffer for r, whose address it bears. 1 taken, 98 not
// complete or held back, 0 its check failed, -1 not the frame r expects.
int takeFrame(DeviceRecord& r, StationPort& port, uint8_t echo) {
    int slotIndex = 0, d = 0;
    bool combined = false;
    if (!chooseSlot(r, echo, &slotIndex, &d, &combined)) return -1;
    PushedReply& slot = r.pushed[slotIndex];
    const int read = devcoreReadReply(&r, d, nullptr, nullptr);
    if (read == 0) {
        // A frame that can never be read whole (longer than the buffer) would block the port:
        // its first byte goes, as after a failed check.
        ++port.queueErrors;
        if (port.held > 0) devcoreTakeBytes(&port, 0, 1);
        return 0;
    }
    if (read != 1) return 98;
    const double now = timeutilNow();
    if (slot.state == READ_COMPLETE && !devcoreIsTransmitter(r)) {
        if (r.push.overruns < 2 || now - slot.time <= kOverrunAge) {
            ++r.push.overruns;
            return 98;
        }
        slot.state = READ_WAITING;  // the old sample is given up
        ++r.failures;
    }
    const int wasState = slot.state;
    const int result = devcoreReceiveFrameAtHead(&r, slot.data);
    if (result == 1) {
        r.push.overruns = 0;
        if (combined) {
            PushedReply& urm = r.pushed[1];
            std::memcpy(urm.data, slot.data + r.imuMap.totalBytes, static_cast<size_t>(r.urmMap.totalBytes));
            urm.time = now;
            urm.state = READ_COMPLETE;
        }
        if (isImuFrame(r, echo)) ++r.push.windowReplies;
        slot.time = now;
        slot.state = wasState == READ_RECOVERY_SENT ? READ_RECOVERY_ANSWERED : READ_COMPLETE;
    } else if (port.queueErrors == 1 && slot.state != READ_RECOVERY_SENT) {
        ++r.failures;
    }
    if (port.queueErrors <= 1) ++r.attempts;
    return result == 1 ? 1 : 0;
}

// After a pass that found nothing complete: devices whose pushed reply is overdue time out.
void timeOutOverdue(StationPort* port) {
    const double now = timeutilNow();
    for (int i = 0; i < g_devcore.deviceCount; ++i) {
        DeviceRecord& r = g_devcore.records[i];
        if (r.port != port || r.modeWord == 0) continue;
        PushedReply& active = devcoreActiveReply(r);
        if (now - r.sendEnd <= r.replyTimeout) continue;
        if (active.state == READ_WAITING) {
            r.pushed[0].state = READ_TIMED_OUT;
            r.pushed[1].state = READ_TIMED_OUT;
            ++r.attempts;
            ++r.failures;
        } else if (active.state == READ_RECOVERY_SENT) {
            active.state = READ_RECOVERY_TIMED_OUT;
        }
    }
}

}  // namespace

int devcoreServicePort(StationPort* port) {
    DevcoreSwitches& sw = g_devcore.switches;
    const int savedReport = sw.report;
    sw.report = 0;
    bool tookPart = false, headerFailed = false;
    int result = 98;
    bool matched = false;
    for (int i = 0; i < g_devcore.deviceCount && !matched && !headerFailed; ++i) {
        DeviceRecord& r = g_devcore.records[i];
        if (!takesPart(r, port)) continue;
        tookPart = true;
        int header = 0;
        if (devcoreReadReply(&r, 0, &header, nullptr) != 1) {
            headerFailed = true;
            break;
        }
        const uint8_t echo = port->rx[header - 1];
        if ((echo >> 4) != r.frame.address) continue;
        const int taken = takeFrame(r, *port, echo);
        if (taken < 0) break;  // the frame is not what its device sends: unmatched
        matched = true;
        result = taken;
    }
    if (tookPart && !headerFailed && !matched && port->held > 0) result = dropUntaken(*port);
    if (result == 98) timeOutOverdue(port);
    sw.report = savedReport;
    return result;
}

bool devcoreOthersListen(const DeviceRecord& record) {
    for (int i = 0; i < g_devcore.deviceCount; ++i) {
        const DeviceRecord& r = g_devcore.records[i];
        if (&r == &record || r.port != record.port || r.modeWord == 0) continue;
        switch (r.pushed[r.activeReadState].state) {
            case READ_WAITING:
            case READ_TIMED_OUT:
            case READ_COMPLETE:
            case READ_ARMED:
            case READ_DECODE_ERROR:
            // The synchronous start collects the answers of its starts after sending them all.
            case READ_START_ALONE:
            case READ_GLOBAL_START:
            case READ_RECOVERY_SENT:
                return true;
            default:
                break;
        }
    }
    return false;
}

int devcoreDropUnclaimedInput(DeviceRecord* record) {
    StationPort* port = record->port;
    if (!port->queued) return 1;
    if (!devcoreOthersListen(*record)) return devcoreFlushPort(port);
    dropOwnSamples(*record);
    return 1;
}

int devcoreFramesAhead(DeviceRecord* record, int* offset) {
    StationPort& port = *record->port;
    for (;;) {
        *offset = 0;
        int length = 0, found = 0;
        while ((found = anyFrameAt(port, record->frame.address, *offset, &length)) == 1) *offset += length;
        if (found != kNoRoom) return found == DEV_PENDING ? DEV_PENDING : 1;
        // The frames ahead fill the buffer: the one at its head goes to its device's read slot.
        if (devcoreServicePort(&port) == DEV_PENDING) return DEV_PENDING;
    }
}

int devcoreOwnSampleAt(DeviceRecord* record, int offset) {
    int length = 0;
    const int found = record->imuMap.totalBytes > 0
                          ? frameAt(*record, offset, sampleEcho(*record), record->imuMap.totalBytes, &length)
                          : 0;
    return found == kNoRoom ? DEV_PENDING : found;
}

int devcoreDrainPort(StationPort* port) {
    devcoreFlushPort(port);
    timeutilSleep(kDrainSettle);
    int waiting = 0;
    bool counted = serutilRxCount(port->index, &waiting);
    if (counted && port->kind == DEVCORE_PORT_BLUETOOTH) {
        uint8_t scrap[DEVCORE_BUFFER_SIZE];
        for (int left = waiting; left > 0;) {
            int got = 0;
            serutilRead(port->index, scrap, std::min(left, DEVCORE_BUFFER_SIZE), &got);
            if (got <= 0) break;
            left -= got;
        }
        counted = serutilRxCount(port->index, &waiting);
    }
    if (!counted) {
        devcoreSetError("Failed to get rx count for %s (%s)", port->name, devcoreSerialError());
        return 0;
    }
    return waiting == 0 ? 1 : 0;
}

int devcoreStopDevice(DeviceRecord* record) {
    StationPort& port = *record->port;
    const uint8_t ping[1] = {DEVCORE_CMD_PING};
    uint8_t frame[8];
    int length = 0;
    devcoreBuildFrame(record->frame, ping, 1, frame, sizeof frame, &length, nullptr);
    const int st = record->stationType;
    const bool fewer =
        port.kind == DEVCORE_PORT_BLUETOOTH && !((st >= 62 && st <= 65) || st == 20 || st == 21);
    const int repeats = fewer ? kBluetoothStopRepeats : kStopRepeats;
    for (int i = 0; i < repeats; ++i) {
        if (!serutilSendBuffer(port.index, frame, length, 1)) {
            ++port.writeErrors;
            devcoreSetError("Write failed on %s (%s)", port.name, devcoreSerialError());
            return 0;
        }
    }
    const int multiplier = g_devcore.switches.timingMultiplier;
    double wait = repeats * port.charTime * length * 2 * multiplier;
    if (multiplier > 1 || port.kind == DEVCORE_PORT_BLUETOOTH) wait *= 5;
    timeutilSleep(wait);
    if (!devcoreDrainPort(&port)) return 0;
    record->linkState = 100;
    return 1;
}

int devcoreLinkQuality(DeviceRecord* record) {
    const int limit = record->modeWord == 2 ? 99 : devcoreIsLinked(*record) ? 70 : 20;
    if (record->attempts < 100 && record->failures <= limit) return 1;
    // Failures counted without attempts leave nothing to divide by: the link counts as lost.
    const int attempts = record->attempts;
    record->linkState = attempts > 0 ? std::clamp((attempts - record->failures) * 100 / attempts, 0, 100) : 0;
    const int result = record->failures > limit ? 0 : 1;
    const bool reportAll =
        (devcoreClass(CLASS_HUBS).flags & DEVCORE_HUBS_REPORT_ERRORS) && record->failures > 1;
    if (reportAll || (result == 0 && !devcoreIsLinked(*record)))
        devcoreSetError("Device communication error for %s", record->name);
    record->attempts = 0;
    record->failures = 0;
    return result;
}
