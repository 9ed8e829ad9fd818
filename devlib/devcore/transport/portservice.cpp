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
constexpr double kQueuedWaitSeconds = 0.0001;  // a queued wait waits on the port, never spins

bool takesPart(const DeviceRecord& r, const StationPort* port) {
    if (r.port != port || r.modeWord == 0) return false;
    const int state = r.pushed[r.activeReadState].state;
    return state == READ_WAITING || state == READ_COMPLETE || state == READ_RECOVERY_SENT;
}

// Whether the record's pushed sample (the frame its arming expects: its read echo with its IMU
// map) stands whole at the head of its port's buffer with its checks right: 1, 98 while the
// bytes so far could still be one, 0 when they are not. Reads what the port has; takes nothing.
int sampleAtHead(DeviceRecord& r) {
    StationPort& port = *r.port;
    const uint8_t echo = static_cast<uint8_t>((r.frame.address << 4) | DEVCORE_CMD_READ_IMU);
    const int d = r.imuMap.totalBytes;
    if (d <= 0) return 0;  // a device without samples
    DevcoreFrameTarget layout = r.frame;
    const int header = devcoreReplyHeaderSize(layout, echo);
    const int total = devcoreReplyLength(layout, echo, d);
    if (total > DEVCORE_BUFFER_SIZE) return 0;
    if (port.held < total) {
        int got = 0;
        if (!serutilRead(port.index, port.rx + port.held, total - port.held, &got)) return 0;
        port.held += got;
    }
    if (port.held < header) return DEV_PENDING;
    if (port.rx[header - 1] != echo) return 0;
    if (port.held < total) return DEV_PENDING;
    return devcoreCheckReply(layout, echo, port.rx, total, d, nullptr, nullptr) ? 1 : 0;
}

// What a frame at the head of the buffer carries for the device whose address it bears: the
// read-state word it fills and its data length; false when it is not the frame the device is
// expected to send.
bool chooseSlot(DeviceRecord& r, uint8_t echo, int* slot, int* d, bool* combined) {
    *combined = false;
    *slot = r.activeReadState;
    *d = r.expectedLength;
    if (devcoreIsCorrin(r)) {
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
            case DEVCORE_PUSH_CORRIN_URM:
                *slot = 1;
                *d = r.urmMap.totalBytes;
                break;
            default:
                return echo == r.expectedEcho && r.pushed[*slot].state != READ_IDLE;
        }
        r.expectedEcho = echo;
        r.expectedLength = *d;
    }
    return echo == r.expectedEcho && r.pushed[*slot].state != READ_IDLE;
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
        std::memmove(port.rx, port.rx + 1, static_cast<size_t>(port.held > 0 ? port.held - 1 : 0));
        if (port.held > 0) --port.held;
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
    const int result = devcoreReceiveReply(&r, slot.data);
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
    if (tookPart && !headerFailed && !matched && port->held > 0) {
        std::memmove(port->rx, port->rx + 1, static_cast<size_t>(port->held - 1));
        --port->held;
        result = 0;
    }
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
    if (!port->queued || devcoreOthersListen(*record)) return 1;
    return devcoreFlushPort(port);
}

int devcoreWaitReplyOrSample(DeviceRecord* record) {
    StationPort& port = *record->port;
    if (!port.queued) return devcoreWaitReply(record, nullptr);
    // What is passed over is no failure of the reply: the checks stay quiet.
    DevcoreSwitches& sw = g_devcore.switches;
    const int savedReport = sw.report;
    sw.report = 0;
    int result = DEV_PENDING;
    for (;;) {
        const int sample = sampleAtHead(*record);
        if (sample == 1) {
            result = 1;
            break;
        }
        // While the head may still become a sample, its first byte is not taken for the reply.
        result = sample == DEV_PENDING ? DEV_PENDING : devcoreReceiveReply(record, nullptr);
        if (result == 1 || result == DEV_TIMEOUT) break;
        const double elapsed = timeutilNow() - record->sendEnd;
        if (elapsed > record->replyTimeout) {
            result = DEV_TIMEOUT;
            break;
        }
        // 0: a byte that began no answer was dropped, and the next is looked at at once.
        if (result == DEV_PENDING) serutilWaitInput(port.index, kQueuedWaitSeconds);
    }
    sw.report = savedReport;
    if (result == DEV_TIMEOUT) devcoreReportTimeout(*record, timeutilNow() - record->sendEnd);
    return result;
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
