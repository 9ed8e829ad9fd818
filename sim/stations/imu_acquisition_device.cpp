// The acquisition commands of a simulated IMU and its pushed replies, as StationDevice hooks.
#include "sim/stations/stationdevice.h"

namespace sim {

namespace {

constexpr int kStart = 5;
constexpr int kRead = 6;
constexpr int kKeepAlive = 14;  // an IMU's keep-alive; also a URM's read
constexpr int kUrmStart = 15;
constexpr int kRegisterWrite = 2;
constexpr uint8_t kReadPeriodRegister = 5;
constexpr int kUrmType = 2;
constexpr int kSurmType = 4;
// A Corrin tracker: an IMU part started by 11 (or 5) and read by 13, a URM part started by 15
// and read by 14. Its 11 and 13 are one-byte commands: the 16-bit register commands of those
// codes belong to the radio devices (11 and 10 transmitters, 12 and 13 receivers).
constexpr int kCorrinType = 12;
constexpr int kCorrinStart = 11;
constexpr int kCorrinImuRead = 13;
constexpr uint8_t kCorrinImuEcho = 0x0D;       // low nibbles of a pushed frame's echo: an IMU sample,
constexpr uint8_t kCorrinCombinedEcho = 0x0A;  // an IMU and a URM sample,
constexpr uint8_t kCorrinUrmEcho = 0x0E;       // a URM sample

bool urm(int type) {
    return type == kUrmType || type == kSurmType;
}
constexpr uint8_t kAcknowledge = 0x20;
constexpr double kLinkedSampleDelay = 0.008;  // the readings of a sample, then the radio

}  // namespace

int StationDevice::urmStartLength() const {
    return 2 + 3 + (linked() ? 1 : 0) + config_.scenario.urmAuxLength + 1;
}

int StationDevice::acquisitionRequestLength(int code) const {
    if (code == kUrmStart && (urm(type()) || type() == kCorrinType)) return urmStartLength();
    if (type() == kCorrinType && (code == kCorrinStart || code == kCorrinImuRead || code == kKeepAlive))
        return 3;
    return 0;
}

bool StationDevice::handleCorrin(int code, uint8_t echo, bool shortHeader, OutgoingFrame* out, bool* handled,
                                 const std::vector<uint8_t>& payload) {
    ImuAcquisition& a = *acquisition_;
    const double period = regs_[5] * a.scenario().readPeriodUnit;
    switch (code) {
        case kStart:
        case kCorrinStart:
            *handled = takeStart(now_, period, period) && reply(echo, {}, shortHeader, out);
            return true;
        case kCorrinImuRead:
            *handled = !pushing_ && reply(echo, a.sample(regs_, now_), shortHeader, out);
            return true;
        case kUrmStart:
            a.urmStart(payload);
            noteMicrophones(payload);
            *handled = reply(echo, {}, shortHeader, out);
            return true;
        case kKeepAlive:  // the URM read, or a keep-alive while pushing
            lastKeepAlive_ = now_;
            *handled = !pushing_ && reply(echo, a.urmSample(), shortHeader, out);
            return true;
        case 0:
            pushesLeft_ = -1;
            syncArmed_ = 0;
            return false;
        default:
            return false;
    }
}

bool StationDevice::handleAcquisition(int code, uint8_t echo, bool shortHeader, OutgoingFrame* out,
                                      bool* handled, const std::vector<uint8_t>& payload) {
    ImuAcquisition& a = *acquisition_;
    if (type() == kCorrinType) return handleCorrin(code, echo, shortHeader, out, handled, payload);
    if (urm(type())) {
        if (code == kUrmStart) {
            a.urmStart(payload);
            *handled = reply(echo, {}, shortHeader, out);
            return true;
        }
        if (code == kRead || code == kKeepAlive) {
            *handled = reply(echo, a.urmSample(), shortHeader, out);
            return true;
        }
        return false;
    }
    const double period = regs_[5] * a.scenario().readPeriodUnit;
    switch (code) {
        case kStart:
            // A keep-alive while pushing: no echo among the pushed replies.
            *handled = takeStart(now_, period, period) && reply(echo, {}, shortHeader, out);
            // Behind a radio link a polled IMU sends its sample once it has it, unasked.
            if (*handled && linked() && regs_[5] == 0) {
                OutgoingFrame sample;
                if (reply(static_cast<uint8_t>((address() << 4) | kRead), a.sample(regs_, now_), false,
                          &sample)) {
                    sample.delay += kLinkedSampleDelay;
                    followUps_.push_back(std::move(sample));
                }
            }
            return true;
        case kRead:
            if (pushing_) return *handled = false, true;
            *handled = reply(echo, a.sample(regs_, now_), shortHeader, out);
            return true;
        case kKeepAlive:
            lastKeepAlive_ = now_;
            *handled = false;
            return true;
        case 0:
            if (pushing_ && a.scenario().pushesThroughPings) {
                *handled = reply(echo, {}, shortHeader, out);
                return true;
            }
            pushesLeft_ = -1;
            syncArmed_ = 0;
            return false;
        case kRegisterWrite:
            // A read period of 0 is the polled mode: a pushing IMU falls quiet (the write itself
            // is the bus's).
            if (payload.size() >= 2 && payload[0] == kReadPeriodRegister && payload[1] == 0) {
                pushing_ = false;
                pushesLeft_ = -1;
                syncArmed_ = 0;
            }
            return false;
        default:
            return false;
    }
}

bool StationDevice::takeStart(double now, double period, double firstAt) {
    acquisition_->countStart();
    lastKeepAlive_ = now;
    if (acquisition_->ignoreStart()) return false;  // heard, not answered
    if (pushing_) return false;
    if (regs_[5] != 0 && regs_[7] == 0) {
        StationPush push;
        push.period = period;
        startPushing(now, push);
        nextPush_ = now + firstAt;
        corrinPushTurn_ = 0;
        pushesThisStart_ = 0;
        pausedUntil_ = -1;
        const int limit = acquisition_->scenario().pushLimit;
        pushesLeft_ = limit > 0 ? limit : -1;
    } else if (regs_[5] != 0) {
        syncArmed_ = regs_[7];
    }
    return true;
}

void StationDevice::relayedStart(double now, const StationDevice* scheduler) {
    if (!acquisition_ || urm(type())) return;
    now_ = now;
    if (scheduler == nullptr) {
        const double own = regs_[5] * acquisition_->scenario().readPeriodUnit;
        takeStart(now, own, own);
        return;
    }
    // The transmitter sends on its own schedule, in its slot, whatever the device's registers ask.
    const double period = scheduler->scheduledPeriod();
    acquisition_->countStart();
    lastKeepAlive_ = now;
    if (pushing_) return;
    StationPush push;
    push.period = period;
    startPushing(now, push);
    nextPush_ = now + scheduler->scheduledSlot() + period;
    pushesLeft_ = -1;
    syncArmed_ = 0;
}

void StationDevice::relayedUrmStart(const std::vector<uint8_t>& entry) {
    if (acquisition_) acquisition_->urmStart(entry);
}

void StationDevice::triggerEdge(double now) {
    if (!acquisition_ || syncArmed_ <= 0) return;
    StationPush push;
    push.period = regs_[5] * acquisition_->scenario().readPeriodUnit;
    startPushing(now, push);
    pushesLeft_ = syncArmed_;
    syncArmed_ = 0;
}

bool StationDevice::acquisitionFrame(OutgoingFrame* frame) {
    ImuAcquisition& a = *acquisition_;
    const double due = nextPush_;
    nextPush_ += push_.period;
    if ((regs_[4] & kAcknowledge) && due - lastKeepAlive_ > a.scenario().keepAliveSeconds) {
        pushing_ = false;
        return false;
    }
    if (pushesLeft_ > 0 && --pushesLeft_ == 0) pushing_ = false;
    const uint8_t code = type() == kCorrinType ? nextCorrinPushKind() : kRead;
    std::vector<uint8_t> data;
    if (code != kCorrinUrmEcho) data = a.sample(regs_, due);
    if (code == kCorrinCombinedEcho || code == kCorrinUrmEcho) {
        const std::vector<uint8_t> urmPart = a.urmSample();
        data.insert(data.end(), urmPart.begin(), urmPart.end());
    }
    if (silentAt(due) || a.dropNext()) return false;
    if (due < pausedUntil_) return false;  // paused: the sample is taken, nothing is sent
    const ImuScenario& s = a.scenario();
    if (s.pauseAfter > 0 && ++pushesThisStart_ == s.pauseAfter) pausedUntil_ = due + s.pauseSeconds;
    const uint8_t echo = static_cast<uint8_t>((address() << 4) | code);
    frame->bytes = frameBytes(echo, data, !linked(), config_.linkId);
    if (faults_.badPushChecksum > 0) {
        --faults_.badPushChecksum;
        frame->bytes.back() ^= 0x5A;
    }
    frame->delay = 0;
    frame->splitAt = 0;
    ++pushFramesSent_;
    return true;
}

uint8_t StationDevice::nextCorrinPushKind() {
    const std::vector<uint8_t>& kinds = acquisition_->scenario().corrinPushKinds;
    if (kinds.empty()) return kCorrinImuEcho;
    const uint8_t kind = kinds[corrinPushTurn_ % kinds.size()];
    ++corrinPushTurn_;
    return kind == kCorrinCombinedEcho || kind == kCorrinUrmEcho ? kind : kCorrinImuEcho;
}

}  // namespace sim
