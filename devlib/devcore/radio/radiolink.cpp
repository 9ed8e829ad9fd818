// Radio link operations: link status, test, sleep and wake, battery and signal, the link
// information, and the transmitter registers a start restores.
#include "devlib/devcore/core/core.h"
#include "devlib/devcore/detect/detect.h"
#include "devlib/devcore/radio/radio.h"
#include "devlib/devcore/transport/commands.h"
#include "devlib/devcore/transport/transport.h"
#include "devlib/timeutil.h"

namespace {

// Both ends of a link are asked for this register; devcoreGetSignalStrength turns its byte into
// dB.
constexpr int kSignalRegister = 6;
constexpr int kTransmitControlRegister = 21;
constexpr int kAgcRegister = 35;
// The top of the five-bit transmit level, 0..31; a transmitter whose stored level is already this
// gets no restoring write.
constexpr int kFullPower = 31;
// Bit 11 of the AGC word. The automatic setting is the word 0, so a clear bit means there is no
// gain to restore.
constexpr uint16_t kManualGain = 0x0800;
constexpr int kRestoreBuild = 45;
constexpr int kBatteryBuild = 40;
constexpr double kRadioCommandTimeout = 0.05;
constexpr double kPingTimeout = 0.02;
constexpr int kPingAttempts = 3;

// A link handle, or null with the handle check's text and the slot's own.
DeviceHandle* linkHandle(DeviceHandle* handle, const char* failure) {
    if (devcoreCheckHandle(handle, DEVCORE_TYPE_LINK)) return handle;
    devcoreSetError("%s", failure);
    return nullptr;
}

// The receiver of a link handle, or null: "Link has no associated receiver" after the check.
DeviceRecord* linkReceiver(DeviceHandle* handle, const char* failure) {
    // Null stands for either failure, a handle that is no link or a link with no receiver, so
    // callers test only the result and leave the error text as set here.
    if (!linkHandle(handle, failure)) return nullptr;
    if (handle->record == nullptr) devcoreSetError("Link has no associated receiver");
    return handle->record;
}

// Sends the sleep command with its four code bytes, and only when that succeeds marks the
// transmitter and the device behind it as asleep. After a failed send both records keep their
// state.
bool sleepOne(DeviceRecord* t) {
    const DevcoreGuardCodes codes = devcoreGuardCodes();
    uint8_t command[5] = {DEVCORE_CMD_SLEEP};
    for (int i = 0; i < 4; ++i) command[1 + i] = codes.sleepCode[i];
    const int result = devcoreCommand(t, command, 5, nullptr, 0, kRadioCommandTimeout);
    for (uint8_t& b : command) b = 0;  // the code does not outlive the send
    if (result != 1) {
        devcoreSetError("Failed to put %s to sleep", t->name);
        return false;
    }
    // The partner is reached through this transmitter, so it goes quiet with it. With linkState at
    // -1, devcoreGetLinkStatus reports the link out of contact, since it needs a value above 0.
    for (DeviceRecord* r : {t, t->partner}) {
        if (r == nullptr) continue;
        devcoreActiveReply(*r).state = READ_ASLEEP;
        r->linkState = -1;
        r->push.readPending = 0;
    }
    return true;
}

// The result of the wake call is not used: the configuration ping that follows decides whether the
// transmitter is awake, and the reply states change only after it answers. The 1 sends the wake
// commands to the transmitter's own address instead of trying several in turn.
bool wakeOne(DeviceRecord* t) {
    devcoreWakeTransmitter(t, 1);
    if (devcoreConfigPing(t) != 1) {
        devcoreSetError("Failed to wake up %s", t->name);
        return false;
    }
    for (DeviceRecord* r : {t, t->partner}) {
        if (r == nullptr) continue;
        devcoreActiveReply(*r).state = READ_ARMED;
    }
    if (t->partner) t->partner->push.samplesSinceStart = 0;
    return true;
}

// One 16-bit write (register, high byte, low byte) and its reply.
int restoreWord(DeviceRecord* t, int reg, uint16_t word, const char* failure) {
    // A Bluetooth port gets five times the reply time of the others.
    const double timeout = t->port->kind == DEVCORE_PORT_BLUETOOTH ? 0.05 : 0.01;
    // The high byte goes first: a word of 0x0812 is sent as 0x08, then 0x12.
    const uint8_t command[4] = {DEVCORE_CMD_SET_TX_REGISTER16, static_cast<uint8_t>(reg),
                                static_cast<uint8_t>(word >> 8), static_cast<uint8_t>(word & 0xFF)};
    uint8_t reply[1];
    if (devcoreSendCommand(t, command, 4, 1, timeout) != 1 || devcoreWaitReply(t, reply) != 1) {
        devcoreSetError(failure, t->name);
        return 0;
    }
    return 1;
}

// Expects info as devcoreFillLinkInfo prepared it, with status 0 for a complete link. The later
// tests win: with no receiver the status is first 3, but a transmitter without a partner then
// makes it 5, or 4 when its link ID is 0. No transmitter behind a receiver gives 2.
void fillNewerKind(DeviceHandle* link, DeviceRecord* receiver, DeviceRecord* transmitter, LinkInfo& info) {
    info.header.stationSlot = link->stationNumber;
    info.header.address = link->linkSlot;
    info.channelSwitch = -1;
    if (receiver) {
        // Link slots are the even transmitter addresses, so address 2 gives slot 0, 8 gives 3 and
        // 14 gives 6.
        info.transmitterSlot = link->linkSlot / 2 - 1;
    } else {
        info.status = 3;
        info.header.word = 2;
    }
    if (transmitter) {
        info.transmitterBuild = transmitter->build;
        info.transmitterLinkId = transmitter->frame.linkId;
        info.inContact = transmitter->inContact;
        info.batteryOffset = transmitter->radio.batteryOffset;
        info.batteryScale = transmitter->radio.batteryScale;
        if (transmitter->partner == nullptr) info.status = transmitter->frame.linkId ? 5 : 4;
    } else if (receiver) {
        info.status = 2;
    }
    // A running maximum shared by all links: it is only raised here, and only by a link that has
    // both its receiver and its transmitter.
    int& highest = g_devcore.acquisition.highestTransmitterSlot;
    if (receiver && transmitter && info.transmitterSlot > highest) highest = info.transmitterSlot;
}

// In this kind the partner hangs directly on the receiver, with no transmitter record between
// them, so the link ID and contact come from receiver->partner.
void fillKind1024(const DeviceRecord* receiver, LinkInfo& info) {
    const DevcoreOpenSettings& o = g_devcore.open;
    int slot = receiver->port->index - o.firstPort;
    // With newer radio kinds in use off the embedded board, slots are spaced by the ports of a
    // unit: the third port has slot 2, which becomes 8 when portsPerUnit is 4.
    if (!o.boardMode && (g_devcore.acquisition.radioKinds & (DEVCORE_RADIO_2048 | DEVCORE_RADIO_4096)))
        slot *= o.portsPerUnit;
    info.header.stationSlot = slot;
    info.channelSwitch = receiver->radio.channelSwitch;
    info.syncMode = receiver->radio.syncMode;
    if (const DeviceRecord* partner = receiver->partner) {
        info.transmitterLinkId = partner->frame.linkId;
        info.inContact = partner->inContact;
    } else {
        info.status = 2;
    }
}

}  // namespace

// Reports and retries are global switches, turned off so that a silent device costs only three
// short tries and leaves the error text to the caller. They are set to 1 afterwards, not to their
// earlier values, so a caller that had them off must turn them off again. Nothing may return
// between the two settings.
int devcoreConfigPing(DeviceRecord* record) {
    DevcoreSwitches& sw = g_devcore.switches;
    sw.report = 0;
    sw.retry = 0;
    const uint8_t command[2] = {DEVCORE_CMD_GET_REGISTER, 0};
    uint8_t value = 0;
    int result = 0;
    for (int attempt = 0; attempt < kPingAttempts && result != 1; ++attempt)
        result = devcoreCommand(record, command, 2, &value, 1, kPingTimeout);
    sw.retry = 1;
    sw.report = 1;
    return result;
}

int devcoreRestoreTxRegisters(DeviceRecord* transmitter) {
    DeviceRecord* t = transmitter;
    if (!devcoreIsTransmitter(*t) || t->frame.linkKind != DEVCORE_RADIO_2048 || t->build < kRestoreBuild)
        return 1;
    // Only the low five bits are compared, but the whole control word is written. A level of 31 is
    // skipped, a level of 10 is sent. A failure here ends the restore before the gain is tried.
    if ((t->radio.transmitControl & 0x1F) != kFullPower &&
        !restoreWord(t, kTransmitControlRegister, t->radio.transmitControl,
                     "Failed to set transmit power for %s"))
        return 0;
    if ((t->radio.agc & kManualGain) &&
        !restoreWord(t, kAgcRegister, t->radio.agc, "Failed to set AGC control for %s"))
        return 0;
    return 1;
}

// The device looked at is the one at the far end: behind the handle's transmitter for the newer
// kinds, the receiver's own partner otherwise. When there is none the call still succeeds, with
// contact 0 and link ID 0. Either output may be null.
int devcoreGetLinkStatus(DeviceHandle* handle, int* inContact, uint16_t* linkId) {
    devcoreClearError();
    DeviceRecord* receiver = linkReceiver(handle, "Can't get link status with supplied handle");
    if (receiver == nullptr) return 0;
    const DeviceRecord* looked = nullptr;
    if (devcoreIsNewerRadio(devcoreRadioKind(receiver)))
        looked = handle->transmitter ? handle->transmitter->partner : nullptr;
    else
        looked = receiver->partner;
    if (inContact) *inContact = looked && looked->linkState > 0 ? 1 : 0;
    if (linkId) *linkId = looked ? looked->frame.linkId : 0;
    return 1;
}

// Rebuilds the handle's LinkInfo from scratch, so nothing of an earlier fill survives. A handle
// with neither end is a valid result, status 1, and not an error.
int devcoreFillLinkInfo(DeviceHandle* link) {
    DeviceRecord* receiver = link->record;
    DeviceRecord* transmitter = link->transmitter;
    LinkInfo& info = link->link;
    info = LinkInfo{};
    info.status = 0;
    info.transmitterBuild = -1;
    if (receiver == nullptr && transmitter == nullptr) {
        info.status = 1;
        return 1;
    }
    // The receiver's values take precedence; the transmitter stands in only when there is no
    // receiver.
    const DeviceRecord* source = receiver ? receiver : transmitter;
    info.header = source->info;
    info.radioChannel = source->radio.channel;
    info.radioVersion = source->radio.version;
    // These fields must be set after the header is copied, or the copy would overwrite them. The
    // fill functions come last because they replace header fields again, such as the station slot.
    info.header.word = 1;
    info.header.classType = link->classType;
    info.baudChanged = source->port ? source->port->baudChanged : 0;
    if (devcoreIsNewerRadio(devcoreRadioKind(source)))
        fillNewerKind(link, receiver, transmitter, info);
    else
        fillKind1024(receiver ? receiver : transmitter, info);
    return 1;
}

int devcoreTestLink(DeviceHandle* handle) {
    devcoreClearError();
    DeviceRecord* receiver = linkReceiver(handle, "Can't get link status with supplied handle");
    if (receiver == nullptr) return 0;
    // The ping goes to the farthest device known, so that an answer proves the whole path: the
    // partner behind the transmitter, or the transmitter when it has none. For kind 1024 the
    // receiver itself is pinged.
    DeviceRecord* pinged = receiver;
    if (devcoreIsNewerRadio(devcoreRadioKind(receiver))) {
        if (handle->transmitter == nullptr) {
            devcoreSetError("Link has no associated transmitter");
            return 0;
        }
        pinged = handle->transmitter->partner ? handle->transmitter->partner : handle->transmitter;
    }
    const int result = devcoreConfigPing(pinged);
    if (result != 1) {
        devcoreSetError("Link test failed for %s", pinged->name);
        return 0;
    }
    return 1;
}

// A null handle means every device in the "links" class; otherwise only the handle's transmitter
// is selected.
int devcoreSetLinkSleep(DeviceHandle* handle, int sleep) {
    devcoreClearError();
    DeviceSelection selection;
    if (handle) {
        if (!linkHandle(handle, "Can't set link state with supplied handle")) return 0;
        if (handle->transmitter == nullptr) {
            devcoreSetError("Link has no transmitter");
            return 0;
        }
        devcoreSelectDevices(handle->transmitter, nullptr, &selection);
    } else {
        ClassList& links = devcoreClass(CLASS_LINKS);
        if (!devcoreSelectDevices(nullptr, &links, &selection)) {
            devcoreSetError("Failed to get device list for %s", links.name);
            return 0;
        }
    }
    int result = 1;
    for (DeviceRecord* t : selection) {
        // Sleep and wake apply to kind-2048 transmitters only. Others are passed over without an
        // error, so a selection holding none of them returns 1.
        if (!devcoreIsTransmitter(*t) || t->frame.linkKind != DEVCORE_RADIO_2048) continue;
        result = (sleep ? sleepOne(t) : wakeOne(t)) ? 1 : 0;
    }
    return result;
}

// Both outputs are zeroed first, so a return of 1 with state 0 means that no reading is available:
// no transmitter, a kind-2048 build below 40, or no pushed reply yet.
int devcoreGetBattery(DeviceHandle* handle, int* state, double* voltage) {
    devcoreClearError();
    if (state) *state = 0;
    if (voltage) *voltage = 0;
    if (!linkHandle(handle, "Can't get battery state with supplied handle")) return 0;
    DeviceRecord* t = handle->transmitter;
    if (t == nullptr) return 1;
    if (t->frame.linkKind == DEVCORE_RADIO_2048 && t->build < kBatteryBuild) return 1;
    int reading = 0;
    if (t->port->queued) {
        // Pushed replies bring the battery bytes; a read here would cut into them.
        PushedReply& pushed = devcoreActiveReply(*t);
        if (pushed.state == READ_WAITING || pushed.state == READ_IDLE) return 1;
        if (pushed.state == READ_COMPLETE) {
            reading = devcoreCopyReplyItems(t, t->linkMap, pushed.data, t->linkMap.totalBytes) == 1;
            if (!reading) devcoreSetError("Failed to copy battery state for %s", t->name);
        }
        // The reply has been used, so the next call waits for a new one instead of reporting the
        // same bytes again; its waiting time counts from now.
        pushed.state = READ_WAITING;
        t->sendEnd = timeutilNow();
    } else {
        const uint8_t command[1] = {DEVCORE_CMD_GET_BATTERY};
        uint8_t reply[2] = {};
        reading = devcoreCommand(t, command, 1, reply, 2, kRadioCommandTimeout) == 1;
        if (reading) reading = devcoreCopyReplyItems(t, t->linkMap, reply, 2) == 1;
        if (!reading) devcoreSetError("Failed to get battery state from %s", t->name);
    }
    if (!reading) return 0;
    // The copied reply items leave the battery flag in status[0] and the raw level in status[1]. A
    // raw level of 150 with a scale of 0.02 and an offset of 1 gives 4.0.
    if (state) *state = t->radio.status[0] == 0 ? 2 : 1;
    if (voltage) *voltage = t->radio.status[1] * t->radio.batteryScale + t->radio.batteryOffset;
    return 1;
}

// A real reading lies in -99..0 dB, so an output of 1 marks a value that could not be read. For
// kind 1024 the call returns 1 and leaves both outputs untouched.
int devcoreGetSignalStrength(DeviceHandle* handle, int* receiverDb, int* transmitterDb) {
    devcoreClearError();
    DeviceRecord* receiver = linkReceiver(handle, "Can't get signal strength with supplied handle");
    if (receiver == nullptr) return 0;
    if (!devcoreIsNewerRadio(devcoreRadioKind(receiver))) return 1;
    if (transmitterDb) {
        uint8_t raw = 0;
        *transmitterDb = 1;
        if (handle->transmitter && devcoreGetMemoryBlock(handle->transmitter, kSignalRegister, 1, &raw) == 1)
            *transmitterDb = devcoreSignalDb(raw);
        devcoreClearError();  // a silent transmitter only leaves its value out
    }
    uint8_t raw = 0;
    // The receiver is read even when receiverDb is null, and its read alone decides the result. It
    // comes after the transmitter's errors are cleared, so its own failure text is kept.
    const int result = devcoreGetMemoryBlock(receiver, kSignalRegister, 1, &raw);
    if (result != 1) {
        devcoreSetError("Failed to get signal strength from %s", receiver->name);
        if (receiverDb) *receiverDb = 1;
        return 0;
    }
    if (receiverDb) *receiverDb = devcoreSignalDb(raw);
    return 1;
}
