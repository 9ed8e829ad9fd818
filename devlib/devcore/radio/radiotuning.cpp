// Tuning the radio links of a port: channel, transmit power and receive gain of a receiver and
// its transmitters, a transmitter's address, and waking sleeping transmitters.
#include "devlib/devcore/core/core.h"
#include "devlib/devcore/detect/detect.h"
#include "devlib/devcore/radio/radio.h"
#include "devlib/devcore/transport/commands.h"
#include "devlib/devcore/transport/transport.h"
#include "devlib/timeutil.h"

namespace {

constexpr int kControlRegister = 4;
constexpr int kAddressRegister = 2;
constexpr int kTransmitterChannelRegister = 7;
constexpr int kReceiverChannelRegister = 8;
constexpr int kTransmitControlRegister = 21;
constexpr int kAgcRegister = 35;
constexpr uint8_t kWriteEnable = 0x08;
constexpr int kAdjustableBuild = 45;
// The top of the range for both power and gain; for gain it also selects the automatic mode.
constexpr int kMaxSetting = 100;
constexpr double kWakeSeconds = 1.0;
constexpr double kWakeTimeout = 0.001;
constexpr double kAfterWake = 0.2;

// The receiver of the port (kind 2048 alone, or either newer kind); null when there is none.
DeviceRecord* portReceiver(int portIndex, bool only2048) {
    for (int i = 0; i < g_devcore.deviceCount; ++i) {
        DeviceRecord& r = g_devcore.records[i];
        if (!devcoreIsReceiver(r) || !r.port || r.port->index != portIndex) continue;
        const int kind = devcoreRadioKind(&r);
        if (only2048 ? kind == DEVCORE_RADIO_2048 : devcoreIsNewerRadio(kind)) return &r;
    }
    return nullptr;
}

// Port indexes count from 0 in the code and from 1 in messages. The fixed result 0 lets callers
// report and return in one statement.
int portFailure(const char* message, int portIndex) {
    devcoreSetError(message, portIndex + 1);
    return 0;
}

int channelFailure(int portIndex) {
    devcoreSetError("%s changing channel for port %d", "Error", portIndex + 1);
    return 0;
}

// Low byte first, the order in which set-up decodes the same registers.
void putWord(uint16_t word, uint8_t* bytes) {
    bytes[0] = static_cast<uint8_t>(word & 0xFF);
    bytes[1] = static_cast<uint8_t>(word >> 8);
}

// What one of the two settings is: its register, its texts, and how a value becomes the word.
struct RadioSetting {
    int reg;
    const char* rangeText;
    const char* notAdjustable;
    const char* portFailure;
    // A pointer to member, so the same setting picks its word out of the receiver's record or a
    // transmitter's.
    uint16_t RadioFields::*word;
    uint16_t (*apply)(uint16_t word, int value);
};

uint16_t applyPower(uint16_t word, int power) {
    // Only the low five bits are the power level; the others are kept. Word 0x1234 at power 100
    // becomes 0x1220 | 31 = 0x123F.
    return static_cast<uint16_t>((word & ~0x1F) | devcoreTransmitPowerLevel(power));
}

// The old word is ignored, because the gain fills the whole register.
uint16_t applyGain(uint16_t, int gain) {
    return devcoreAgcWord(gain);
}

const RadioSetting kPower = {kTransmitControlRegister,
                             "Power must be 1-%d",
                             "Transmit power not adjustable for %s",
                             "Failed to set transmit power for port %d",
                             &RadioFields::transmitControl,
                             applyPower};
const RadioSetting kGain = {kAgcRegister,
                            "Gain must be 1-%d",
                            "Receive gain not adjustable for %s",
                            "Failed to set receive gain for port %d",
                            &RadioFields::agc,
                            applyGain};

bool writeSetting(DeviceRecord* r, const RadioSetting& s, int value) {
    const uint16_t word = s.apply(r->radio.*s.word, value);
    uint8_t bytes[2];
    putWord(word, bytes);
    if (devcoreSetRegister16(r, s.reg, 2, bytes) != 1) return false;
    // Stored only after the device took it, so the next change starts from what the register
    // really holds.
    r->radio.*s.word = word;
    return true;
}

// The receiver is set first, then each transmitter linked to it. A refused receiver or value ends
// the call before anything is sent.
int setPortSetting(int portIndex, int value, const RadioSetting& s) {
    devcoreClearError();
    DeviceRecord* receiver = portReceiver(portIndex, true);
    if (receiver == nullptr) {
        devcoreSetError("No suitable receiver found on port %d", portIndex + 1);
        return portFailure(s.portFailure, portIndex);
    }
    if (value < 1 || value > kMaxSetting) {
        devcoreSetError(s.rangeText, kMaxSetting);
        return portFailure(s.portFailure, portIndex);
    }
    if (!writeSetting(receiver, s, value)) return portFailure(s.portFailure, portIndex);
    int result = 1;
    const ClassList& links = devcoreClass(CLASS_LINKS);
    for (int i = 0; i < links.handleCount; ++i) {
        const DeviceHandle& h = links.handles[i];
        // Handles of other receivers and slots still without a transmitter are passed over.
        if (h.record != receiver || h.transmitter == nullptr) continue;
        // Firmware that is too old does not stop the loop: the other transmitters still get the
        // value, and the call returns 0 at the end.
        if (h.transmitter->build < kAdjustableBuild) {
            devcoreSetError(s.notAdjustable, h.transmitter->name);
            result = 0;
            continue;
        }
        // A failed write ends the call at once. The receiver and the transmitters already handled
        // keep the new value.
        if (!writeSetting(h.transmitter, s, value)) return portFailure(s.portFailure, portIndex);
    }
    return result == 1 ? 1 : portFailure(s.portFailure, portIndex);
}

// One wake command to the record's address, nothing else heard of.
bool wakeOnce(DeviceRecord* r) {
    const uint8_t command[1] = {DEVCORE_CMD_WAKE};
    return devcoreCommand(r, command, 1, nullptr, 0, kWakeTimeout) == 1;
}

// Runs body with reports, retries and traces off, and puts them back as they were.
template <typename Body>
void quietly(Body body) {
    DevcoreSwitches& sw = g_devcore.switches;
    const int report = sw.report, retry = sw.retry;
    const unsigned trace = g_devcore.texts.traceFlags;
    sw.report = 0;
    sw.retry = 0;
    g_devcore.texts.traceFlags = 0;
    body();
    sw.report = report;
    sw.retry = retry;
    g_devcore.texts.traceFlags = trace;
}

}  // namespace

int devcoreTransmitPowerLevel(int power) {
    // Maps 1-100 to 0-31 by computing twice the level and halving it with rounding: 1 gives 0, 50
    // gives 30 and then 15, 100 gives 62 and then 31.
    return ((power * 62 - 62) / 99 + 1) / 2;
}

uint16_t devcoreAgcWord(int gain) {
    if (gain == kMaxSetting) return 0;  // automatic gain
    // Gains 1-99 become levels 1-127 in the same rounded way. Gain 50 gives 12700 / 99 = 128, then
    // level 64 and the word 64 * 16 + 2060 = 3084; gain 99 gives 4092.
    const int level = ((gain * 254 / 99 + 1) / 2) & 0x7F;
    return static_cast<uint16_t>(level * 16 + 2060);
}

int devcoreSignalDb(uint8_t raw) {
    // The difference wraps within eight bits and is then read as signed: 200 gives 185, which is
    // -71. Results of 0 or more become 0 and those below -99 become -99, so 150, which gives -121,
    // is reported as -99.
    const int db = static_cast<int8_t>(static_cast<uint8_t>(raw - 15));
    if (db >= 0) return 0;
    return db < -99 ? -99 : db;
}

int devcoreSetRadioAddress(DeviceRecord* transmitter, int address) {
    DeviceRecord* t = transmitter;
    // The record decides whether there is anything to send; the device itself is not asked.
    if (t->frame.address == address) return 1;
    const uint8_t value = static_cast<uint8_t>(address);
    const int result =
        devcoreEnableWrite(t, kControlRegister, static_cast<uint8_t>(t->radio.control | kWriteEnable),
                           kAddressRegister, 1, &value);
    // After a time-out the old address stays in the record, for the partner too.
    if (result == DEV_TIMEOUT) {
        devcoreSetError("Timed out setting address for %s", t->name);
        return result;
    }
    // Any other answer may come after the device took the address.
    t->frame.address = value;
    // The device behind a transmitter sits one address higher, so moving the transmitter to 4
    // moves its partner to 5.
    if (t->partner) t->partner->frame.address = static_cast<uint8_t>(address + 1);
    if (result != 1) devcoreSetError("Error setting address for %s", t->name);
    return result;
}

// Changes one unit only. Used on a single end of a link it parts the two, so devcoreSetPortChannel
// calls it for both ends in a set order.
int devcoreSetRadioChannel(DeviceRecord* record, int channel) {
    DeviceRecord* r = record;
    if (!devcoreIsNewerRadio(devcoreRadioKind(r))) {
        devcoreSetError("Operation not supported for %s", r->name);
        return 0;
    }
    const int type = r->frame.type;
    if (!devcoreIsRadioUnit(type)) {
        devcoreSetError("Illegal device %s for operation", r->name);
        return 0;
    }
    // Compares with the recorded channel, so a unit believed to be there already gets no command.
    if (r->radio.channel == channel) return 1;
    const bool receiver = devcoreIsReceiver(*r);
    const int reg = receiver ? kReceiverChannelRegister : kTransmitterChannelRegister;
    const uint8_t value = static_cast<uint8_t>(channel);
    const int result = devcoreEnableWrite(
        r, kControlRegister, static_cast<uint8_t>(r->radio.control | kWriteEnable), reg, 1, &value);
    // Results other than 0 and 1 go back to the caller unchanged, with the recorded channel left
    // as it was.
    if (result != 0 && result != 1) {
        devcoreSetError("%s changing radio channel for %s", result == DEV_TIMEOUT ? "Timed out" : "Error",
                        r->name);
        return result;
    }
    if (result == 1 || !receiver) {
        // A transmitter that took the channel may answer on it no more: it is stored either way.
        r->radio.channel = channel;
        return result;
    }
    // A receiver that answered 0 is asked which channel it is on. If the register holds the new
    // value, the change counts as done.
    uint8_t now = 0;
    if (devcoreGetMemoryBlock(r, kReceiverChannelRegister, 1, &now) != 1 || now != value) {
        devcoreSetError("Channel not changed for %s", r->name);
        return 0;
    }
    r->radio.channel = channel;
    return 1;
}

// For another kind it returns 0 and leaves both outputs untouched.
int devcoreChannelRange(int radioKind, int* first, int* last) {
    if (radioKind == DEVCORE_RADIO_2048) {
        *first = 0;
        *last = 15;
        return 1;
    }
    if (radioKind == DEVCORE_RADIO_4096) {
        *first = 1;
        *last = 10;
        return 1;
    }
    return 0;
}

// Returns 0 when the request is refused before a command is sent, and 97 when it fails after units
// may have moved.
int devcoreSetPortChannel(int portIndex, int channel) {
    devcoreClearError();
    DeviceRecord* receiver = portReceiver(portIndex, false);
    if (receiver == nullptr) {
        devcoreSetError("No suitable receiver found on port %d", portIndex + 1);
        return channelFailure(portIndex);
    }
    int first = 0, last = 0;
    devcoreChannelRange(devcoreRadioKind(receiver), &first, &last);
    if (channel < first || channel > last) {
        devcoreSetError("Channel must be %d-%d", first, last);
        return channelFailure(portIndex);
    }
    ClassList& links = devcoreClass(CLASS_LINKS);
    for (int i = 0; i < links.handleCount; ++i) {
        DeviceHandle& h = links.handles[i];
        if (h.record != receiver) continue;
        h.link.radioChannel = channel;
        // The transmitters go first, while the receiver can still reach them on the old channel.
        // Their results are not used here, since the pings below show who followed.
        if (h.transmitter) devcoreSetRadioChannel(h.transmitter, channel);
    }
    if (devcoreSetRadioChannel(receiver, channel) != 1) {
        channelFailure(portIndex);
        return 97;
    }
    // A second pass is needed because the transmitters can be heard on the new channel only once
    // the receiver has moved. The first one that stays silent ends the check.
    for (int i = 0; i < links.handleCount; ++i) {
        DeviceHandle& h = links.handles[i];
        if (h.record != receiver || h.transmitter == nullptr) continue;
        if (devcoreConfigPing(h.transmitter) != 1) {
            devcoreSetError("Verification failed for %s", h.transmitter->name);
            channelFailure(portIndex);
            return 97;
        }
    }
    return 1;
}

int devcoreSetPortTxPower(int portIndex, int power) {
    return setPortSetting(portIndex, power, kPower);
}

int devcoreSetPortRxGain(int portIndex, int gain) {
    return setPortSetting(portIndex, gain, kGain);
}

// With ownAddress set only the recorded address is called; otherwise the address is searched for
// and the record is changed on the way.
int devcoreWakeTransmitter(DeviceRecord* transmitter, int ownAddress) {
    DeviceRecord* t = transmitter;
    devcoreCancelPush(t->port, 0);
    bool answered = false;
    quietly([&] {
        const double end = timeutilNow() + kWakeSeconds;
        // The time is checked between rounds, so a round of four addresses that has begun is
        // finished even past the second.
        while (!answered && timeutilNow() < end) {
            if (ownAddress) {
                answered = wakeOnce(t);
                continue;
            }
            for (uint8_t address = 2; address <= 8 && !answered;
                 address = static_cast<uint8_t>(address + 2)) {
                // The address must be in the record because the command is sent to it. When one
                // answers, the record keeps that address; when none does, it is left at 8, the
                // last one tried.
                t->frame.address = address;
                answered = wakeOnce(t);
            }
        }
    });
    // The pause follows a failed wake as well as an answered one.
    timeutilSleep(kAfterWake);
    return answered ? 1 : 0;
}

int devcoreWakeBroadcast(int portIndex) {
    DeviceRecord& broadcast = devcoreBroadcastRecord(portIndex);
    const uint8_t command[1] = {DEVCORE_CMD_WAKE};
    int result = 1;
    quietly([&] {
        // A broadcast brings no answer that could end the loop early, so the command is repeated
        // for the full second. A failed send stops it and makes the result 0.
        const double end = timeutilNow() + kWakeSeconds;
        while (timeutilNow() < end)
            if (devcoreSendCommand(&broadcast, command, 1, -1, 0) != 1) {
                result = 0;
                break;
            }
    });
    return result;
}
