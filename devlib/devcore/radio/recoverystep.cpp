// One turn of a lost device's recovery: pings until it answers often enough in a row, then its
// acquisition registers written again one per turn, then armed for the start. A Bluetooth port
// is closed and reopened on threads of its own while the device stays silent.
#include <algorithm>
#include <cstdint>

#include "devlib/devcore/core/core.h"
#include "devlib/devcore/radio/radio.h"
#include "devlib/devcore/transport/commands.h"
#include "devlib/devcore/transport/transport.h"
#include "devlib/lebytes.h"
#include "devlib/serutil.h"
#include "devlib/threadutil.h"
#include "devlib/timeutil.h"
#include "devlib/vsdp/vsdp.h"

namespace {

constexpr int kDirectContact = 11;  // answers counted before the next one ends re-contact
constexpr int kLinkedContact = 20;
constexpr int kDirectStepRetries = 3;  // time-outs of one step tolerated before re-contact
constexpr int kLinkedStepRetries = 30;
constexpr double kBluetoothTimeout = 0.05;
constexpr double kPlainTimeout = 0.01;
constexpr double kBluetoothCloseAfter = 20.0;  // seconds without contact since the last reopen

// What one restore step does: write a register, skip, or end the recovery.
struct RestoreStep {
    enum Kind { WRITE, SKIP, DONE, ILLEGAL } kind;
    int reg = 0;
    uint8_t value = 0;
};

RestoreStep write(int reg, uint8_t value) {
    return {RestoreStep::WRITE, reg, value};
}

RestoreStep imuStep(const DeviceRecord& r, int step) {
    const AcquisitionSettings& a = r.acq;
    switch (step) {
        case 1:
            return write(6, static_cast<uint8_t>(a.sampleCount));
        case 2:
            return write(7, static_cast<uint8_t>(a.readCount));
        case 3:
            return write(5, a.readPeriodByte);
        case 4:
            return write(9, a.channelSelect);
        case 5:
            return write(4, a.control);
        case 6:
            return {RestoreStep::DONE};
        default:
            return {RestoreStep::ILLEGAL};
    }
}

RestoreStep vsdpStep(const DeviceRecord& r, int step) {
    const VsdpSettings& s = r.vsdpSettings;
    switch (step) {
        case 1:
            return write(VSDP_REG_RATE_DIVISOR, static_cast<uint8_t>(s.rateDivisor));
        case 2:
            return write(VSDP_REG_PACKET_TYPE, static_cast<uint8_t>(s.packetType));
        case 3:
            return {RestoreStep::DONE};
        default:
            return {RestoreStep::ILLEGAL};
    }
}

RestoreStep tamblinStep(const DeviceRecord& r, int step) {
    const VsdpSettings& s = r.vsdpSettings;
    switch (step) {
        case 1:
        case 2:
        case 3:
        case 4: {
            if (s.packetType != 100) return {RestoreStep::SKIP};
            uint8_t word[4];
            lePutU32(word, s.fieldWord);
            return write(VSDP_REG_CUSTOM_PACKET + step - 1, word[step - 1]);
        }
        case 5:
            return write(VSDP_REG_RATE_DIVISOR, static_cast<uint8_t>(s.rateDivisor));
        case 6:
            return write(VSDP_REG_ENABLE_FLAGS, s.enableFlags);
        case 7:
        case 8:
            return s.keepAlive == 0 ? RestoreStep{RestoreStep::SKIP}
                                    : write(VSDP_REG_KEEP_ALIVE, s.keepAlive);
        case 9:
            return {RestoreStep::DONE};
        default:
            return {RestoreStep::ILLEGAL};
    }
}

RestoreStep restoreStep(const DeviceRecord& r) {
    if (r.frame.type == DEVCORE_TYPE_VSDP) return vsdpStep(r, r.recovery.step);
    if (devcoreIsTamblin(r)) return tamblinStep(r, r.recovery.step);
    return imuStep(r, r.recovery.step);
}

double replyTimeout(const DeviceRecord& r) {
    return r.port->kind == DEVCORE_PORT_BLUETOOTH ? kBluetoothTimeout : kPlainTimeout;
}

// Runs the current restore step: 98 while it goes on, 1 done, 0 or the failing send's result.
int runRestoreStep(DeviceRecord* r) {
    PushedReply& word = devcoreActiveReply(*r);
    const RestoreStep step = restoreStep(*r);
    switch (step.kind) {
        case RestoreStep::WRITE: {
            // Sent without waiting: the port service marks the answer or its time-out.
            const uint8_t command[3] = {DEVCORE_CMD_SET_REGISTER, static_cast<uint8_t>(step.reg), step.value};
            int result = devcoreDropUnclaimedInput(r);
            if (result == 1) result = devcoreSendCommand(r, command, 3, 0, replyTimeout(*r));
            if (result != 1) {
                devcoreSetError("Failed to set memory location at %d for %s", step.reg, r->name);
                return result;
            }
            word.state = READ_RECOVERY_SENT;
            return DEV_PENDING;
        }
        case RestoreStep::SKIP:
            word.state = READ_RECOVERY_ANSWERED;
            return DEV_PENDING;
        case RestoreStep::DONE:
            r->pushed[0].state = READ_ARMED;
            r->pushed[1].state = READ_ARMED;
            r->recovery.pingOk = 0;
            r->linkState = 100;
            r->port->writeErrors = 0;
            r->push.samplesSinceStart = 0;
            return 1;
        case RestoreStep::ILLEGAL:
        default:
            devcoreSetError("Illegal recovery step %d", r->recovery.step);
            return 0;
    }
}

// Starts the port's reopen or close thread in its one slot; the acquisition does not wait.
void startPortThread(StationPort& port, ThreadFunction body) {
    port.reopen.result = 0;
    port.reopen.thread = threadStart(body, &port);
}

// The Bluetooth port's part of a re-contact turn: true when the turn ends here (98).
bool cycleBluetoothPort(DeviceRecord* r) {
    StationPort& port = *r->port;
    if (port.kind != DEVCORE_PORT_BLUETOOTH) return false;
    RecoveryState& rec = r->recovery;
    if (!port.open) {
        if (port.reopen.thread == nullptr) {
            startPortThread(port, devcoreReopenThread);
            return true;
        }
        if (!threadDone(port.reopen.thread, 0)) return true;
        port.reopen.thread = nullptr;
        if (port.reopen.result) {
            port.open = 1;
            devcoreBluetoothFastMode(port.index);
        }
        port.writeErrors = 0;
        rec.lastBluetoothReopen = timeutilNow();
        return true;
    }
    // No reopen yet (time 0): the port is closed at the first loss.
    const bool neverReopened = rec.lastBluetoothReopen == 0;
    if (neverReopened || timeutilNow() - rec.lastBluetoothReopen > kBluetoothCloseAfter) {
        startPortThread(port, devcoreCloseThread);
        // Without a thread the port is closed here: left open, every reopen would find it in use.
        if (port.reopen.thread == nullptr) serutilClose(port.index);
        port.open = 0;
        return true;
    }
    return false;
}

int sendPing(DeviceRecord* r) {
    const bool registerPing = devcoreIsLinked(*r) && r->modeWord != DEVCORE_MODE_ASYNC_PUSH;
    const uint8_t ping[2] = {registerPing ? DEVCORE_CMD_GET_REGISTER : DEVCORE_CMD_PING, 0};
    int sent = devcoreDropUnclaimedInput(r);
    if (sent == 1)
        sent = registerPing ? devcoreSendCommand(r, ping, 2, 1, replyTimeout(*r))
                            : devcoreSendCommand(r, ping, 1, 0, replyTimeout(*r));
    if (sent != 1) {
        devcoreSetError("Failed to send ping to %s", r->name);
        r->recovery.pingOk = 0;
        return 0;
    }
    devcoreActiveReply(*r).state = READ_RECOVERY_SENT;
    return DEV_PENDING;
}

}  // namespace

int devcoreRecoverStep(DeviceRecord* record) {
    DeviceRecord* r = record;
    RecoveryState& rec = r->recovery;
    PushedReply& word = devcoreActiveReply(*r);
    const bool linked = devcoreIsLinked(*r);
    if (rec.step == 0) {
        if (word.state == READ_RECOVERY_ANSWERED) {
            if (rec.pingOk < (linked ? kLinkedContact : kDirectContact))
                ++rec.pingOk;
            else
                rec.step = 1;
            word.state = READ_RECOVERY_READY;
        } else if (word.state != READ_RECOVERY_SENT) {
            // A turn that began without an answer (ready, or timed out) is a missed ping.
            rec.pingOk = linked ? std::max(rec.pingOk - 1, 0) : 0;
        }
    } else if (word.state == READ_RECOVERY_ANSWERED) {
        ++rec.step;
        rec.failedSteps = 0;
        word.state = READ_RECOVERY_READY;
    } else if (word.state == READ_RECOVERY_TIMED_OUT) {
        if (++rec.failedSteps > (linked ? kLinkedStepRetries : kDirectStepRetries)) {
            r->linkState = 0;
            rec.step = 0;
        }
        word.state = READ_RECOVERY_READY;
    }
    if (rec.step >= 1) return word.state == READ_RECOVERY_READY ? runRestoreStep(r) : DEV_PENDING;
    if (word.state == READ_RECOVERY_SENT) return DEV_PENDING;
    if (cycleBluetoothPort(r)) return DEV_PENDING;
    return sendPing(r);
}
