// Radio device set-up: receivers as the probe finds them (their link handles, speed and control
// register), transmitters as the radio scans find them, and transmitters known only from the
// radio cache files.
#include <cstdio>
#include <cstring>

#include "devlib/devcore/core/core.h"
#include "devlib/devcore/detect/detect.h"
#include "devlib/devcore/radio/radio.h"
#include "devlib/devcore/transport/transport.h"
#include "devlib/lebytes.h"
#include "devlib/osutil.h"
#include "devlib/serutil.h"

namespace {

constexpr int kBuildRegister = 1;
constexpr int kControlRegister = 4;
constexpr int kRadioStatusRegister = 5;
constexpr int kChannelSwitchRegister = 7;
constexpr int kReceiverChannelRegister = 8;
constexpr int kRadioVersionRegister = 9;
constexpr int kSyncModeRegister = 10;
constexpr int kBaudDividerRegister = 11;
constexpr int kReceiverResolutionRegister = 12;
constexpr int kReadCountRegister = 14;
constexpr int kTransmitterResolutionRegister = 19;
constexpr int kRemoteTypeRegister = 20;
constexpr int kTransmitControlRegister = 21;
constexpr int kBatteryScaleRegister = 23;
constexpr int kAgcRegister = 35;
constexpr double kResolutionUnit = 32e-9;  // seconds per count of the timer registers
constexpr double kBatteryScale2048 = 0.0702;
constexpr int kFastBaud = 230400;
constexpr int kScanBaud = 115200;
// These two items are mapped for each transmitter by devcoreSetupTransmitter, which passes the
// count 2 beside the array, so a change of length must be made there too.
constexpr uint16_t kLinkItems[2] = {337, 338};

// Reads one byte register; a failure is reported with the message and counted.
bool readByte(DeviceRecord* r, int reg, uint8_t* value, const char* failure, bool* ok) {
    // The flag behind ok is cleared on failure and not set again here, so a caller can run a whole
    // series of reads and writes and learn at the end whether one of them failed.
    if (devcoreReadRegisters(r, reg, 1, value, failure) == 1) return true;
    *ok = false;
    return false;
}

bool writeByte(DeviceRecord* r, int reg, uint8_t value, const char* failure, bool* ok) {
    if (devcoreWriteRegisters(r, reg, 1, &value, failure) == 1) return true;
    *ok = false;
    return false;
}

// The two bytes are taken low byte first, unlike the timer resolution, which arrives high byte
// first. They go through a local buffer, so a failed read leaves the caller's value as it was.
bool readWord(DeviceRecord* r, int reg, uint16_t* value, const char* failure, bool* ok) {
    uint8_t bytes[2] = {};
    if (devcoreGetRegister16(r, reg, 2, bytes) == 1) {
        *value = leGetU16(bytes);
        return true;
    }
    devcoreSetError(failure, r->name);
    *ok = false;
    return false;
}

// The station number of a link slot: the units count ports per unit, and on the board with GPIO
// the fifth port of a range of two or more ports per unit counts as the third.
int linkStationNumber(int slot, const StationPort* port) {
    const DevcoreOpenSettings& o = g_devcore.open;
    // The offset counts ports from the first one opened. With 4 ports per unit, offset 1 and slot
    // 2 give station 2 + 4 * 1 = 6; on the GPIO board offset 4 becomes 2, so slot 0 gives 8
    // instead of 16.
    int offset = port->index - o.firstPort;
    if (o.boardMode && o.sdpHardware == 2 && o.portsPerUnit >= 2 && offset == 4) offset = 2;
    return slot + o.portsPerUnit * offset;
}

// Each slot gets its handle before a transmitter is known for it, hence the null transmitter
// argument.
void addLinkHandles(DeviceRecord* receiver) {
    ClassList& links = devcoreClass(CLASS_LINKS);
    for (int slot = 0; slot < g_devcore.open.portsPerUnit; ++slot) {
        // Slots 0, 1, 2 become 2, 4, 6, in step with the even addresses at which transmitters sit.
        const uint8_t slotByte = static_cast<uint8_t>(2 * (slot + 1));
        DeviceHandle* h = devcoreAddHandle(&links, nullptr, receiver, DEVCORE_TYPE_LINK, 0, slotByte);
        if (h) h->stationNumber = linkStationNumber(slot, receiver->port);
    }
}

// A failed step clears the flag but does not stop the rest, so one unreadable register still
// leaves the others filled in. Only the speed change at the end depends on an earlier result.
void setupNewerReceiver(DeviceRecord* r, unsigned flags, bool* ok) {
    addLinkHandles(r);
    r->radio.timerResolution = devcoreReadTimerResolution(r);
    // Zero stands for a failed read. The receiver stays in use, but the speed change below is
    // skipped, because its divider is computed by dividing by this value.
    if (r->radio.timerResolution == 0) {
        devcoreSetError("Failed to get timer resolution for %s", r->name);
        *ok = false;
    }
    readByte(r, kBaudDividerRegister, &r->radio.baudDivider, "Failed to get baud divider for %s", ok);
    writeByte(r, kReadCountRegister, 0, nullptr, ok);
    writeByte(r, kRemoteTypeRegister, 1, "Failed to set remote type for %s", ok);
    const int kind = devcoreRadioKind(r);
    // Transmit power is later changed by replacing the low five bits of the control word stored
    // here, so the word has to hold the device's other bits first.
    if (kind == DEVCORE_RADIO_2048 && r->build >= 32) {
        readWord(r, kTransmitControlRegister, &r->radio.transmitControl,
                 "Failed to get transmit control for %s", ok);
        readWord(r, kAgcRegister, &r->radio.agc, "Failed to get AGC control for %s", ok);
    }
    if ((flags & DEVCORE_OPEN_RECEIVERS_SLOW) || r->radio.timerResolution == 0) return;
    // The divider tells the speed the receiver runs at now. With a resolution of 0.992
    // microseconds, 2 / (0.992e-6 * 115200) - 1 is about 16.5, cut to 16; kind 4096 divides
    // 921600, so 8 means 115200. A receiver at another speed, or of another kind, is left alone.
    const bool at115200 =
        kind == DEVCORE_RADIO_2048
            ? r->radio.baudDivider == static_cast<int>(2.0 / (r->radio.timerResolution * kScanBaud) - 1.0)
            : kind == DEVCORE_RADIO_4096 && r->radio.baudDivider == 8;
    // A port that cannot run at the fast speed also gives 1 here, so staying at the old speed does
    // not make the set-up fail.
    if (at115200 && devcoreSetBaudDivider(r, kFastBaud) != 1) *ok = false;
}

}  // namespace

// Returns seconds per tick, or 0 when the read fails, so callers must test for 0 before dividing
// by it.
double devcoreReadTimerResolution(DeviceRecord* record) {
    const int reg = devcoreIsReceiver(*record) ? kReceiverResolutionRegister : kTransmitterResolutionRegister;
    uint8_t bytes[2] = {};
    if (devcoreGetMemoryBlock(record, reg, 2, bytes) != 1) return 0;
    // The high byte comes first: bytes 0 and 31 make 31 counts, or 31 * 32e-9 = 9.92e-7 seconds.
    return ((bytes[0] << 8) | bytes[1]) * kResolutionUnit;
}

// Reads what the radio is, adds its link handles and writes the control register last. It returns
// 0 if a step failed, yet keeps whatever the other steps stored.
int devcoreSetupReceiver(DeviceRecord* receiver, unsigned flags) {
    DeviceRecord* r = receiver;
    bool ok = true;
    uint8_t status = 0;
    readByte(r, kRadioStatusRegister, &status, "Failed to get radio status for %s", &ok);
    r->radio.present = status != 0;
    // Without a radio no link handles are added, but the control register below is still written.
    if (r->radio.present) {
        uint8_t version = 0, channel = 0;
        if (readByte(r, kRadioVersionRegister, &version, "Failed to get radio version for %s", &ok))
            r->radio.version = version;
        if (readByte(r, kReceiverChannelRegister, &channel, "Failed to get radio channel for %s", &ok))
            r->radio.channel = channel;
        const int kind = devcoreRadioKind(r);
        // The kinds are bits gathered over all receivers set up, so the mask is added to and not
        // replaced.
        g_devcore.acquisition.radioKinds |= kind;
        if (devcoreIsNewerRadio(kind)) {
            setupNewerReceiver(r, flags, &ok);
        } else {
            uint8_t value = 0;
            if (readByte(r, kChannelSwitchRegister, &value, "Failed to get channel switch for %s", &ok))
                r->radio.channelSwitch = value;
            if (readByte(r, kSyncModeRegister, &value, "Failed to get radio sync mode for %s", &ok))
                r->radio.syncMode = value;
            // An older receiver has one link without slots, so it gets a single handle with slot
            // byte 0.
            devcoreAddHandle(&devcoreClass(CLASS_LINKS), nullptr, r, DEVCORE_TYPE_LINK, 0, 0);
        }
    }
    const int kind = devcoreRadioKind(r);
    uint8_t control = 5;
    if (devcoreIsNewerRadio(kind) && !g_devcore.open.boardMode) {
        // The newer receivers relay the trigger themselves; the port's own line stays quiet.
        r->port->triggerEnabled = 0;
        control = 1;
    }
    // The value is remembered only once written, because address and channel changes later add the
    // write-enable bit to it.
    if (writeByte(r, kControlRegister, control, "Failed to set control register for %s", &ok))
        r->radio.control = control;
    return ok ? 1 : 0;
}

// Needs the port, address, type and station number to be set already. Port offset 2 and address 4
// give RFTX3-4: the port is counted from 1 in the name but from 0 in stationSlot.
void devcoreNameTransmitter(DeviceRecord* transmitter) {
    DeviceRecord* t = transmitter;
    const int slot = t->port->index - g_devcore.open.firstPort;
    std::snprintf(t->name, sizeof t->name, "%s%d-%d", "RFTX", slot + 1, t->frame.address);
    t->info.stationSlot = slot;
    t->info.address = t->frame.address;
    t->info.classType = t->frame.type;
    t->info.stationNumber = t->stationNumber;
}

int devcoreSetupTransmitter(DeviceRecord* transmitter, int radioVersion) {
    DeviceRecord* t = transmitter;
    devcoreNameTransmitter(t);
    t->radio.version = radioVersion;
    // The map's result starts the flag, and the steps below can only clear it.
    bool ok = devcoreSetupMap(t, MAP_LINK, kLinkItems, 2) == 1;
    t->radio.status[0] = t->radio.status[1] = 0;
    t->radio.battery = 0;
    // Kind 2048 has a fixed scale, which also replaces one loaded from a cache file. For other
    // kinds the register counts thousandths, so 70 becomes 0.07, and a cached transmitter keeps
    // the scale it was made with.
    if (t->frame.linkKind == DEVCORE_RADIO_2048) {
        t->radio.batteryScale = kBatteryScale2048;
    } else if (!t->fromCache) {
        uint8_t scale = 0;
        if (readByte(t, kBatteryScaleRegister, &scale, "Failed to get battery scale for %s", &ok))
            t->radio.batteryScale = scale / 1000.0;
    }
    // A cached transmitter already carries its build and resolution from the file, so these
    // registers are not read from it.
    if (!t->fromCache) {
        uint8_t build = 0;
        if (readByte(t, kBuildRegister, &build, "Failed to get firmware build for %s", &ok)) {
            t->build = build;
            t->info.firmwareBuild = build;
        }
        t->radio.timerResolution = devcoreReadTimerResolution(t);
        if (t->radio.timerResolution == 0) {
            devcoreSetError("Failed to get timer resolution for %s", t->name);
            ok = false;
        }
    }
    // This write is made for cached transmitters too, so even their set-up needs the device to
    // answer.
    writeByte(t, kReadCountRegister, 0, "Failed to set read count for %s", &ok);
    return ok ? 1 : 0;
}

DeviceRecord* devcoreMakeCachedTransmitter(int portIndex, int address, uint16_t linkId, int build,
                                           double timerResolution, double batteryScale, int linkKind) {
    // The file belongs to the device behind the transmitter: an odd address of 3..15 (a
    // transmitter sits at an even 2..14 below it). Any other name points at no transmitter.
    if (address < 3 || address > 15 || (address & 1) == 0) return nullptr;
    if (portIndex < 0 || portIndex >= DEVCORE_PORTS) return nullptr;
    DeviceRecord* t = devcoreAllocDevice();
    if (t == nullptr) return nullptr;
    // The address in the file name is that of the device behind, one above the transmitter: 5 in
    // the name makes a transmitter at 4.
    devcoreInitDevice(t, &g_devcore.ports[portIndex], address - 1, DEVCORE_TYPE_TRANSMITTER, linkKind);
    t->frame.linkId = linkId;
    t->build = build;
    t->info.firmwareBuild = build;
    t->radio.timerResolution = timerResolution;
    t->radio.batteryScale = batteryScale;
    t->linkState = 0;
    t->inContact = 0;
    // Tells devcoreSetupTransmitter to keep the values stored above instead of reading them.
    t->fromCache = 1;
    devcoreNameTransmitter(t);
    // The earlier record is overwritten in place, so pointers to it stay valid. The new one is
    // then given back, which requires that no other device was allocated since.
    if (DeviceRecord* earlier = devcoreFindDuplicate(t)) {
        *earlier = *t;
        devcoreFreeLastDevice();
        t = earlier;
    }
    devcoreAddToClass(&devcoreClass(CLASS_LINKS), t);
    devcoreAddHandle(&devcoreClass(CLASS_GENERICS), nullptr, t, DEVCORE_TYPE_TRANSMITTER, 0, 0);
    return t;
}

DeviceRecord* devcoreTransmitterFromFile(const char* fileName, int linkKind) {
    // The name may sit in the shared name buffer, which the next name replaces.
    char name[64];
    std::snprintf(name, sizeof name, "%s", fileName ? fileName : "");
    int portIndex = 0, address = 0;
    uint8_t record[DEVCORE_RF_RECORD_SIZE];
    // Both the name and the record must be good before a device is allocated, so a bad file leaves
    // the device table unchanged.
    if (!devcoreParseRfName(name, &portIndex, &address) || !devcoreReadRfRecord(name, record)) return nullptr;
    double resolution = 0, scale = 0;
    // The resolution sits at byte 16 and the scale at byte 24, both in the host's own double
    // format. Copying the bytes avoids reading a double through a misaligned pointer.
    std::memcpy(&resolution, record + 16, sizeof resolution);
    std::memcpy(&scale, record + 24, sizeof scale);
    return devcoreMakeCachedTransmitter(portIndex, address, leGetU16(record), record[9], resolution, scale,
                                        linkKind);
}

DeviceRecord* devcoreFindCachedTransmitter(int portIndex, int linkKind, uint16_t linkId) {
    char found[64] = {};
    if (FileFindRecord* find = fileFindFirst("rf*.ini")) {
        do {
            char name[64];
            std::snprintf(name, sizeof name, "%s", fileFindName(find));
            int port = 0, address = 0;
            uint8_t record[DEVCORE_RF_RECORD_SIZE];
            // In this kind of loop, continue goes to the condition at the bottom, so the next file
            // is still fetched.
            if (!devcoreParseRfName(name, &port, &address) || port != portIndex) continue;
            if (!devcoreReadRfRecord(name, record) || leGetU16(record) != linkId) continue;
            std::snprintf(found, sizeof found, "%s", name);
            // The first file with the right port and link id wins; leaving by break still reaches
            // the close below.
            break;
        } while (fileFindNext(find));
        fileFindClose(find);
    }
    // Only the name is kept from the search; the file is read again to build the device.
    return found[0] ? devcoreTransmitterFromFile(found, linkKind) : nullptr;
}

// Returns 1 when the speed is already set, cannot be used by the port, or was changed, and 0 when
// the receiver could not be told.
int devcoreSetBaudDivider(DeviceRecord* receiver, int baud) {
    StationPort& port = *receiver->port;
    if (baud == port.baud) return 1;
    // A port that cannot run at the new speed keeps the receiver as it is.
    if (!serutilSetSpeed(port.index, baud) || !serutilSetSpeed(port.index, port.baud)) {
        serutilSetSpeed(port.index, port.baud);
        return 1;
    }
    int divider = 0;
    if (devcoreRadioKind(receiver) == DEVCORE_RADIO_2048) {
        const double resolution = receiver->radio.timerResolution;
        // Without a resolution the divider would be a division by 0: the speed stays.
        if (resolution <= 0) {
            devcoreSetError("Failed to set baud divider for %s", receiver->name);
            return 0;
        }
        // At 230400 and a resolution of 0.992 microseconds this is 2 / 0.2286 - 1, about 7.75, cut
        // to 7.
        divider = static_cast<int>(2.0 / (baud * resolution) - 1.0);
    } else {
        // For 230400 this gives 4, and for 115200 the 8 tested during set-up.
        divider = 921600 / baud;
    }
    const uint8_t value = static_cast<uint8_t>(divider);
    if (devcoreSetMemoryBlock(receiver, kBaudDividerRegister, 1, &value) != 1) {
        devcoreSetError("Failed to set baud divider for %s", receiver->name);
        return 0;
    }
    receiver->radio.baudDivider = value;
    // The port follows only after the receiver has accepted the divider; changed earlier, it could
    // not have carried that command.
    devcoreSetPortSpeed(&port, baud);
    port.baudChanged = 1;
    return 1;
}
