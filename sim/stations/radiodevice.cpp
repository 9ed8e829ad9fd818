/*
 * Simulates the radio link of a station: a wired receiver, transmitters on its channel, and behind
 * each transmitter a device with the same link ID at the next address. relayRadioFrame takes the
 * frames that must reach the device behind, while handleRadio answers what a hub, receiver or
 * transmitter handles itself. Both work on register values, so a written channel, address or
 * schedule takes effect with the next frame. radioReaches decides who hears a frame, by channel
 * and sleep state. The StationBus members give tests access to the same devices under the bus's
 * mutex.
 */
#include "sim/stations/radiodevice.h"

#include <cmath>

#include "devlib/devcore/guardcodes.h"
#include "sim/stations/stationbus.h"

namespace sim {

namespace {

constexpr int kHub = 9;
constexpr int kHub2 = 15;
constexpr int kAddressRegister = 2;
constexpr int kControlRegister = 4;
constexpr uint8_t kWriteEnable = 0x08;
constexpr int kTransmitterChannel = 7;
constexpr int kReceiverChannel = 8;
constexpr int kRadioVersion = 9;
constexpr int kBaudDivider = 11;
constexpr int kResolutionHigh = 12;
constexpr int kBatteryStatus = 40;
constexpr int kBatteryRaw = 41;
constexpr uint8_t kBroadcast = 15;
constexpr int kStart = 5;
constexpr int kBatteryCommand = 12;
constexpr double kBatteryEvery = 1.0;
constexpr int kWake = 15;  // also a keep-alive, and a global URM start with entries
constexpr int kReceiverReadCount = 14;
constexpr uint8_t kRelaysTrigger = 0x04;  // receiver control register
constexpr int kReadPeriodRegister = 15;   // two bytes, high first
constexpr int kSlotTimeRegister = 17;     // two bytes, high first
constexpr int kTxResolutionHigh = 19;     // two bytes, high first, 32 ns units
constexpr int kRrtIndexRegister = 31;
constexpr int kRrtEntryRegister = 32;  // three bytes
constexpr double kResolutionUnit = 32e-9;
constexpr double kReadPeriodScale = 1.217;  // the host divides the period by it

// The standard speed nearest to what a divider gives.
int nearestSpeed(double baud) {
    // Only a strictly nearer speed replaces the best so far, so a tie keeps the earlier choice:
    // 86400 lies midway between 57600 and 115200 and stays at 115200.
    int best = 115200;
    for (int s : {9600, 19200, 38400, 57600, 115200, 230400, 460800, 921600})
        if (std::fabs(s - baud) < std::fabs(best - baud)) best = s;
    return best;
}

// The reverse of deviceBehind: the transmitter sits one address below the device and shares its
// link ID. Null when there is none, which radioReaches takes as reachable.
const StationDevice* transmitterOf(const std::vector<std::unique_ptr<StationDevice>>& devices,
                                   const StationDevice& device) {
    for (const auto& d : devices)
        if (d->isTransmitter() && d->address() + 1 == device.address() && d->linkId() == device.linkId())
            return d.get();
    return nullptr;
}

}  // namespace

// The receiver keeps its channel in register 8 and the transmitter in register 7, so the two can
// be compared directly.
int StationDevice::radioChannel() const {
    return regs_[type() == kRadioReceiver ? kReceiverChannel : kTransmitterChannel];
}

bool StationDevice::takesBroadcast(uint8_t addressCommand) const {
    return isTransmitter() && (addressCommand >> 4) == kBroadcast;
}

// Only a wired hub has a payload length here, and only for code 15; -1 stands for every other
// case.
int StationDevice::radioRequestPayload(int code) const {
    if (linked() || code != 15) return -1;
    if (type() == kHub2) return 4;  // four beacon indexes
    if (type() == kHub) return 3;   // a mask, or a first-generation ID and 128
    return -1;
}

// Returns true when the command was dealt with here, even if silently; *sent then tells whether an
// answer goes out. False means the command is not one of these and is left to the caller. The
// order of the tests matters: wired hubs and the receiver's divider write come first, and
// everything after them is for transmitters only.
bool StationDevice::handleRadio(int code, const std::vector<uint8_t>& p, uint8_t echo, bool shortHeader,
                                OutgoingFrame* out, bool* sent) {
    const int t = type();
    if (!linked() && (t == kHub || t == kHub2)) {
        if (code == 15) {
            selections_.push_back(p);
            // A third byte of 128 marks a first-generation ID instead of a mask, so such a request
            // is recorded but leaves the mask that code 14 reports unchanged.
            if (t == kHub && p.size() >= 3 && p[2] != 128)
                for (int i = 0; i < 3; ++i) selectedMask_[i] = p[static_cast<size_t>(i)];
            *sent = reply(echo, {}, shortHeader, out);
            return true;
        }
        if (code == 14 && t == kHub) {
            *sent = reply(echo, {selectedMask_[0], selectedMask_[1], selectedMask_[2]}, shortHeader, out);
            return true;
        }
        return false;
    }
    if (!linked() && t == kRadioReceiver && code == 2 && p.size() >= 2 && p[0] == kBaudDivider) {
        regs_[kBaudDivider] = p[1];
        // The answer must go out at the speed the host used for the write, so the old speed is
        // kept for this one frame while baud_ already holds the new one.
        const int oldBaud = baud_;
        const double resolution = ((regs_[kResolutionHigh] << 8) | regs_[kResolutionHigh + 1]) * 32e-9;
        // The version selects the formula. Version 144 with divider 8 gives 921600 / 8 = 115200.
        // Version 128 with divider 30 and resolution 17 gives 2 / (31 x 544 ns), about 118600,
        // which rounds to 115200. A zero divider or resolution, or another version, keeps the
        // speed.
        if (regs_[kRadioVersion] == 144 && p[1] != 0)
            baud_ = nearestSpeed(921600.0 / p[1]);
        else if (regs_[kRadioVersion] == 128 && resolution > 0)
            baud_ = nearestSpeed(2.0 / ((p[1] + 1) * resolution));
        *sent = reply(echo, {}, shortHeader, out);
        out->baud = oldBaud;
        return true;
    }
    if (!isTransmitter()) return false;
    // Asleep, the transmitter swallows every command but the wake: true with *sent false means
    // handled without an answer. A wake sent to its own address is answered, a broadcast one is
    // not.
    if (asleep_) {
        *sent = false;
        if (code == 15) {
            asleep_ = false;
            if ((echo >> 4) != kBroadcast) *sent = reply(echo, {}, shortHeader, out);
        }
        return true;
    }
    if ((echo >> 4) == kBroadcast) {
        if (code != 0) {
            *sent = false;  // broadcast wakes and writes are not answered
            return true;
        }
        // A broadcast of code 0 is answered with the transmitter's own address in the high half of
        // the echo, not the broadcast address: address 3 answers 0x30. Each count of the fault
        // makes one answer claim the next address, here 0x40.
        uint8_t own = static_cast<uint8_t>(address() << 4);
        if (faults_.oddBroadcastEcho > 0) {
            --faults_.oddBroadcastEcho;
            own = static_cast<uint8_t>((address() + 1) << 4);
        }
        *sent = reply(own, {}, false, out);
        return true;
    }
    switch (code) {
        case kStart:  // passed on to the device behind by the bus
            *sent = reply(echo, {}, shortHeader, out);
            return true;
        case 7: {
            const DevcoreGuardCodes codes = devcoreGuardCodes();
            // Sleep needs the four code bytes in order. A short or wrong payload is ignored
            // without an answer, and the transmitter stays awake.
            bool match = p.size() >= 4;
            for (size_t i = 0; match && i < 4; ++i) match = p[i] == codes.sleepCode[i];
            if (!match) {
                *sent = false;
                return true;
            }
            *sent = reply(echo, {}, shortHeader, out);
            asleep_ = true;
            return true;
        }
        case 12:
            *sent = reply(echo, {regs_[kBatteryStatus], regs_[kBatteryRaw]}, shortHeader, out);
            return true;
        case 15:
            *sent = reply(echo, {}, shortHeader, out);
            return true;
        case 2:
            // Registers 32 to 34 are a window onto one table entry, chosen by register 31: with 2
            // in register 31, writing 7 to register 33 sets byte 1 of entry 2. With an index past
            // the table the register still takes the value and the write is answered, but the
            // table stays as it is.
            if (p.size() >= 2 && p[0] >= kRrtEntryRegister && p[0] < kRrtEntryRegister + 3) {
                regs_[p[0]] = p[1];
                const int index = regs_[kRrtIndexRegister];
                if (index < static_cast<int>(rrt_.size()))
                    rrt_[static_cast<size_t>(index)][static_cast<size_t>(p[0] - kRrtEntryRegister)] = p[1];
                *sent = reply(echo, {}, shortHeader, out);
                return true;
            }
            // Writes to other registers are not special to the radio, so they go back to the
            // caller.
            if (p.size() < 2 || p[0] != kAddressRegister) return false;
            // The address can change only while bit 0x08 of the control register is set; otherwise
            // the write is dropped without an answer.
            if (!(regs_[kControlRegister] & kWriteEnable)) {
                *sent = false;
                return true;
            }
            *sent = reply(echo, {}, shortHeader, out);  // answered at the old address
            // Only the low four bits become the address, while the register keeps the whole byte:
            // writing 0x25 gives address 5 and register value 0x25.
            config_.address = static_cast<uint8_t>(p[1] & 0x0F);
            regs_[kAddressRegister] = p[1];
            return true;
        default:
            return false;
    }
}

// Does nothing while the transmitter is already pushing, so repeated starts do not shift the
// one-second rhythm.
void StationDevice::startBatteryReports(double now) {
    if (pushing_) return;
    StationPush push;
    push.period = kBatteryEvery;
    push.code = kBatteryCommand;
    push.dataBytes = 2;
    startPushing(now, push);
}

// Builds the report that is due and returns false when none is to be sent.
bool StationDevice::batteryFrame(OutgoingFrame* frame) {
    const double due = nextPush_;
    // Advanced before the silence and sleep test, so a skipped report is lost and not sent late,
    // and the following ones keep to the same one-second grid.
    nextPush_ += push_.period;
    if (silentAt(due) || asleep_) return false;
    // The echo looks like a reply to the battery command: address 3 gives 0x3C.
    const uint8_t echo = static_cast<uint8_t>((address() << 4) | kBatteryCommand);
    frame->bytes = frameBytes(echo, {regs_[kBatteryStatus], regs_[kBatteryRaw]}, false, config_.linkId);
    frame->delay = 0;
    frame->splitAt = 0;
    ++pushFramesSent_;
    return true;
}

// Read period in seconds, from registers 15 and 16. With 0x3A and 0x98 there (15000) and a tick of
// 544 ns it is 15000 x 544 ns x 1.217, about 9.93 ms. The factor undoes the host's division. Zero
// counts give 0, which scheduler reads as no schedule.
double StationDevice::scheduledPeriod() const {
    const int counts = (regs_[kReadPeriodRegister] << 8) | regs_[kReadPeriodRegister + 1];
    return counts * resolution() * kReadPeriodScale;
}

// Slot time in seconds, from registers 17 and 18, without the period's factor: 1000 counts at 544
// ns are 544 microseconds.
double StationDevice::scheduledSlot() const {
    return ((regs_[kSlotTimeRegister] << 8) | regs_[kSlotTimeRegister + 1]) * resolution();
}

// Length of one tick in seconds, the base of both the period and the slot. The 0 and 17 that
// transmitterDevice sets give 17 x 32 ns = 544 ns.
double StationDevice::resolution() const {
    return ((regs_[kTxResolutionHigh] << 8) | regs_[kTxResolutionHigh + 1]) * kResolutionUnit;
}

namespace {

// Matches on both the next address and the link ID, so a wired device at that address is not taken
// for it. Null when nothing is behind; the pointer is valid only as long as the bus keeps the
// device.
StationDevice* deviceBehind(const std::vector<std::unique_ptr<StationDevice>>& devices,
                            const StationDevice& transmitter) {
    for (const auto& d : devices)
        if (d->linked() && !d->isTransmitter() && d->address() == transmitter.address() + 1 &&
            d->linkId() == transmitter.linkId())
            return d.get();
    return nullptr;
}

// The transmitter when it sends on a schedule of its own: the receiver then runs the cycles
// (its read count, register 14, is set) and the transmitter has a read period.
const StationDevice* receiverOf(const std::vector<std::unique_ptr<StationDevice>>& devices) {
    // Takes the first wired receiver, or null when the station has none.
    for (const auto& d : devices)
        if (!d->linked() && d->type() == StationDevice::kRadioReceiver) return d.get();
    return nullptr;
}

// The result is the transmitter passed in or null, so callers can use it both as a yes or no and
// as the source of the period and slot.
const StationDevice* scheduler(const std::vector<std::unique_ptr<StationDevice>>& devices,
                               const StationDevice& transmitter) {
    const StationDevice* rx = receiverOf(devices);
    return rx && rx->registers()[kReceiverReadCount] != 0 && transmitter.scheduledPeriod() > 0 ? &transmitter
                                                                                               : nullptr;
}

// A start through the transmitter reaches the device behind it; when the receiver does not relay
// the host's trigger line (control register without bit 0x04), the start is the cycle's edge.
void startBehind(const std::vector<std::unique_ptr<StationDevice>>& devices, const StationDevice& transmitter,
                 StationDevice* behind, double now) {
    // The start goes first, so that an edge sent right after it reaches a device that has already
    // been started.
    behind->relayedStart(now, scheduler(devices, transmitter));
    const StationDevice* rx = receiverOf(devices);
    if (rx && !(rx->registers()[kControlRegister] & kRelaysTrigger)) behind->triggerEdge(now);
}

// The entries of a global URM start, one per transmitter slot: {length, window start, window
// length, channels, start counter, aux bytes, link ID high, link ID low}; each goes to the device
// of its link ID as a start {window start, window length, channels, start counter, aux}.
void relayUrmEntries(const std::vector<std::unique_ptr<StationDevice>>& devices,
                     const std::vector<uint8_t>& frame) {
    size_t at = 3;
    // The walk stops before the frame's last byte, which belongs to no entry.
    const size_t end = frame.size() - 1;
    // Three is the least an entry can hold, its length byte and the link ID. A shorter length or
    // one running past the end stops the walk; a length of 0 would otherwise never move on.
    while (at < end && frame[at] >= 3 && at + frame[at] <= end) {
        // Traced for the first entry with length 8 at byte 3: the link ID is in bytes 9 and 10,
        // the start passed on is bytes 4 to 8, and the next entry begins at 11.
        const size_t length = frame[at];
        const uint16_t linkId = static_cast<uint16_t>((frame[at + length - 2] << 8) | frame[at + length - 1]);
        const std::vector<uint8_t> start(frame.begin() + static_cast<long>(at + 1),
                                         frame.begin() + static_cast<long>(at + length - 2));
        for (const auto& d : devices)
            if (d->linked() && !d->isTransmitter() && d->linkId() == linkId && radioReaches(devices, *d))
                d->relayedUrmStart(start);
        at += length;
    }
}

}  // namespace

// There are three outcomes. False leaves the frame to the devices themselves, with whatever side
// effects were started here. True with *answered set means answer holds the reply. True with
// *answered false means the frame was passed on and nobody replies.
bool relayRadioFrame(const std::vector<std::unique_ptr<StationDevice>>& devices,
                     const std::vector<uint8_t>& frame, double now, OutgoingFrame* answer, bool* answered) {
    *answered = false;
    // With four bytes the address byte at index 2 and the two link ID bytes before the last one
    // all exist, so the indexing below stays in range.
    if (frame.size() < 4) return false;
    const uint8_t addressCommand = frame[2];
    const int code = addressCommand & 0x0F;
    if ((addressCommand >> 4) == kBroadcast) {
        // The same code is a plain wake when the broadcast frame is only four bytes long. That
        // case returns false, since waking is done by each transmitter in handleRadio.
        const bool globalUrm = code == kWake && frame.size() > 4;
        if (code != kStart && !globalUrm) return false;
        if (globalUrm) {
            relayUrmEntries(devices, frame);
        } else {
            for (const auto& t : devices) {
                // Transmitters that are asleep or on another channel miss the start, and so does
                // the device behind them.
                if (!t->isTransmitter() || t->asleep() || !radioReaches(devices, *t)) continue;
                if (StationDevice* behind = deviceBehind(devices, *t)) startBehind(devices, *t, behind, now);
            }
        }
        // The receiver answers a global start once for the port, with the short echo.
        answer->bytes = {addressCommand};
        answer->delay = 0;
        answer->splitAt = 0;
        *answered = true;
        return true;
    }
    if (code != kStart && code != kWake) return false;
    const uint16_t linkId = static_cast<uint16_t>((frame[frame.size() - 3] << 8) | frame[frame.size() - 2]);
    for (const auto& t : devices) {
        // A sleeping transmitter is passed over on purpose: its wake then ends in the final false
        // and is left for handleRadio to act on. Address, link ID and channel must all fit before
        // anything is relayed.
        if (!t->isTransmitter() || t->asleep() || !t->addressedBy(addressCommand) ||
            !t->acceptsLinkId(linkId) || !radioReaches(devices, *t))
            continue;
        StationDevice* behind = deviceBehind(devices, *t);
        // With nothing behind it the transmitter is the only one concerned, so a start or wake is
        // left to it.
        if (behind == nullptr) return false;
        if (code == kStart) {
            startBehind(devices, *t, behind, now);
            // Without a schedule of its own the transmitter reports its battery among the replies.
            if (scheduler(devices, *t) == nullptr) t->startBatteryReports(now);
            return false;  // the transmitter answers it
        }
        // A keep-alive for a pushing device goes on to it unanswered; otherwise it is a wake.
        if (!behind->pushing()) return false;
        behind->relayedKeepAlive(now);
        return true;
    }
    return false;
}

// Copies the table while the lock is held, so a test can go through it while the bus keeps
// running.
std::vector<std::array<uint8_t, 3>> StationBus::restoreTable(int index) const {
    std::lock_guard<std::mutex> lock(m_);
    const auto& table = device(index).restoreTable();
    return {table.begin(), table.end()};
}

// A linked device is heard through the receiver, so its bytes travel at the receiver's speed and
// follow a change of its divider. Without a receiver the device's own speed counts.
int radioSpeed(const std::vector<std::unique_ptr<StationDevice>>& devices, const StationDevice& device) {
    if (device.linked())
        for (const auto& d : devices)
            if (!d->linked() && d->type() == StationDevice::kRadioReceiver) return d->baud();
    return device.baud();
}

bool radioReaches(const std::vector<std::unique_ptr<StationDevice>>& devices, const StationDevice& device) {
    const StationDevice* receiver = nullptr;
    for (const auto& d : devices)
        if (!d->linked() && d->type() == StationDevice::kRadioReceiver) receiver = d.get();
    // Without a receiver there is no radio link to fail, so every device counts as reached. The
    // same holds below for a device with no transmitter in front of it, such as a wired one.
    if (receiver == nullptr) return true;
    const StationDevice* transmitter = device.isTransmitter() ? &device : transmitterOf(devices, device);
    if (transmitter == nullptr) return true;
    // A sleeping transmitter still listens for its wake command; what is behind it hears nothing.
    if (transmitter != &device && transmitter->asleep()) return false;
    // Compared on each call, so moving only one side to a new channel cuts the link until the
    // other follows.
    return transmitter->radioChannel() == receiver->radioChannel();
}

StationDeviceConfig receiverDevice(uint8_t address, int version, int channel) {
    StationDeviceConfig c;
    c.address = address;
    c.type = StationDevice::kRadioReceiver;
    c.build = 40;
    // The divider has to suit the formula its version uses in handleRadio, so that both versions
    // start from 115200.
    const uint8_t divider = version == 144 ? 8 : 30;  // 115200 baud at 17 x 32 ns
    c.registers = {{5, 1},
                   {kRadioVersion, static_cast<uint8_t>(version)},
                   {kReceiverChannel, static_cast<uint8_t>(channel)},
                   {kBaudDivider, divider},
                   {kResolutionHigh, 0},
                   {kResolutionHigh + 1, 17}};
    return c;
}

// Registers 15 and 16, the read period, are not among the presets; a test that wants the
// transmitter to run its own schedule has to write them.
StationDeviceConfig transmitterDevice(uint8_t address, uint16_t linkId, int channel, int kind) {
    StationDeviceConfig c;
    c.address = address;
    c.type = StationDevice::kRadioTransmitter;
    c.linkKind = kind;
    c.linkId = linkId;
    c.registers = {{kTransmitterChannel, static_cast<uint8_t>(channel)},
                   {19, 0},
                   {20, 17},
                   {23, 70},
                   {kBatteryStatus, 0},
                   {kBatteryRaw, 100}};
    return c;
}

// To be found behind a transmitter, the device needs the transmitter's link ID and an address one
// higher: transmitter at 3, device at 4.
StationDeviceConfig linkedDevice(uint8_t address, uint16_t linkId, int kind, int type) {
    StationDeviceConfig c;
    c.address = address;
    c.type = type;
    c.linkKind = kind;
    c.linkId = linkId;
    return c;
}

// Changes the register under the lock, so a frame handled under the same lock sees either the old
// value or the new one.
void StationBus::setRegister(int index, uint8_t reg, uint8_t value) {
    std::lock_guard<std::mutex> lock(m_);
    device(index).setRegister(reg, value);
}

bool StationBus::asleep(int index) const {
    std::lock_guard<std::mutex> lock(m_);
    return device(index).asleep();
}

// The current address, which differs from the configured one after the host has written register
// 2.
uint8_t StationBus::address(int index) const {
    std::lock_guard<std::mutex> lock(m_);
    return device(index).address();
}

// Payloads of the code 15 requests a wired hub received, oldest first, copied under the lock.
std::vector<std::vector<uint8_t>> StationBus::selections(int index) const {
    std::lock_guard<std::mutex> lock(m_);
    return device(index).selections();
}

}  // namespace sim
