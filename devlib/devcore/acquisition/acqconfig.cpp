// Acquisition configuration of IMUs: output mode, rate, summed readings and reply items, the
// sending slots of radio transmitters, and the class summary of output modes.
#include <algorithm>
#include <cmath>

#include "devlib/devcore/acquisition/acquisition.h"
#include "devlib/devcore/core/core.h"
#include "devlib/devcore/transport/transport.h"

namespace {

// Applies an IMU configuration to the selected devices, both to their registers and to their
// records. devcoreSetImuConfig validates the request; for each device devcoreSetImuRate then
// settles mode, period, read count and radio schedule, and configureDevice follows with sample
// count, reply items, control and acknowledgement bits, which depend on the mode just stored.
// devcoreSummariseModes runs last and refreshes the class mode and the shared-port marks. The next
// configuration reads those marks again when it picks default periods and schedules radios, so the
// state in g_devcore carries over from one call to the next.
constexpr int kChannelTimeStamp = 0x40;
constexpr int kControlNoWrap = 0x08;
constexpr int kControlAcknowledge = 0x20;
constexpr int kControlSharedPort = 0x40;
// A flag of the class list, unlike the control bits above, which belong to register 4 of a device.
constexpr int kSeveralPerPort = 0x4000;
constexpr int kRrtEntries = 11;
// Shortens the periods given to a transmitter and to the IMU behind it, so they come out about 18
// percent below the nominal period.
constexpr double kTransmitDivider = 1.217;
constexpr int kByteMax = 255;  // what a one-byte register holds

int truncated(double value) {
    // Rounds down, so callers that expect a whole quotient add 0.1 first to absorb rounding error.
    return static_cast<int>(std::floor(value));
}

bool between(int value, int low, int high) {
    return value >= low && value <= high;
}

int anyDevice(bool (*match)(const DeviceRecord&)) {
    for (int i = 0; i < g_devcore.deviceCount; ++i)
        if (match(g_devcore.records[i])) return 1;
    return 0;
}

int writeByte(DeviceRecord* r, int reg, uint8_t value, const char* failure) {
    return devcoreWriteRegisters(r, reg, 1, &value, failure);
}

int writeWord(DeviceRecord* r, int reg, uint16_t value, const char* failure) {
    // High byte first: 0x1234 puts 0x12 in reg and 0x34 in reg + 1. writeRestoreTable splits its
    // words the same way.
    const uint8_t bytes[2] = {static_cast<uint8_t>(value >> 8), static_cast<uint8_t>(value & 0xFF)};
    return devcoreWriteRegisters(r, reg, 2, bytes, failure);
}

bool cameraOrPsecOnPort(const DeviceRecord& r) {
    for (int i = 0; i < g_devcore.deviceCount; ++i) {
        const DeviceRecord& d = g_devcore.records[i];
        if (d.port == r.port && (devcoreIsCamera(d) || d.frame.type == DEVCORE_TYPE_PSEC)) return true;
    }
    return false;
}

// The default period and read count of synchronous push, by the first rule that applies.
void syncDefaults(double* period, int* readCount) {
    // The flags and the highest slot come from earlier set-up; kSeveralPerPort is as
    // devcoreSummariseModes last left it.
    const int imuFlags = devcoreClass(CLASS_IMUS).flags;
    const int slot = g_devcore.acquisition.highestTransmitterSlot;
    const bool rx1024 = devcoreReceiverOfKind(DEVCORE_RADIO_1024);
    const bool rx2048 = devcoreReceiverOfKind(DEVCORE_RADIO_2048);
    const bool rx4096 = devcoreReceiverOfKind(DEVCORE_RADIO_4096);
    const bool corrin2048 = devcoreCorrinOfKind(DEVCORE_RADIO_2048);
    const bool corrin4096 = devcoreCorrinOfKind(DEVCORE_RADIO_4096);
    const bool anyReceiver = anyDevice([](const DeviceRecord& d) { return devcoreIsReceiver(d); });
    *readCount = 3;
    // The order of the tests decides the result: a 2048 receiver with highest slot 3 gets 1/110 s
    // even where a later rule would give 1/120 s.
    if (devcoreClass(CLASS_CORRIN).flags & DEVCORE_CORRIN_OLD_RADIO) {
        *period = 0.01;
    } else if (rx2048 && slot == 3) {
        *period = 1.0 / 110;
    } else if ((corrin2048 || corrin4096) && (imuFlags & kSeveralPerPort)) {
        *period = corrin2048 ? 1.0 / 90 : 1.0 / 95;
    } else if (rx1024 || corrin2048 || corrin4096) {
        *period = 1.0 / 120;
    } else if (!anyReceiver && devcoreClass(CLASS_URMS).deviceCount > 0 &&
               devcoreClass(CLASS_IMUS).deviceCount > devcoreClass(CLASS_CORRIN).deviceCount) {
        *period = 1.0 / 120;
    } else if ((rx2048 || rx4096) && slot > 1) {
        *period = 1.0 / 120;
    } else if ((rx2048 || rx4096) && (imuFlags & kSeveralPerPort) &&
               (imuFlags & DEVCORE_FLAG_JOYSTICK_INPUTS)) {
        *period = 1.0 / 120;
    } else {
        *period = 1.0 / 180;
        *readCount = 4;
    }
}

// The transmitter's and receiver's scheduling values for the mode; false when a timer
// resolution of 0 leaves nothing to schedule by.
bool scheduleRadio(DeviceRecord* r, DeviceRecord* t, DeviceRecord* rx, int* mode, bool scheduling) {
    AcquisitionExtras& tx = t->acqExtras;
    AcquisitionExtras& rxv = rx->acqExtras;
    // Cleared first, so a mode that schedules nothing leaves zeros for writeRadioSchedule rather
    // than the values of an earlier mode.
    tx.repeatCount = 0;
    tx.txReadPeriod = 0;
    tx.slotTime = 0;
    rxv.repeatCount = 0;
    rxv.txReadPeriod = 0;
    ClassList& imus = devcoreClass(CLASS_IMUS);
    if (*mode == DEVCORE_MODE_ASYNC_PUSH) {
        t->modeWord = 2;
        imus.flags &= ~DEVCORE_IMUS_PUSH_RECEIVERS;
        return true;
    }
    if (*mode != DEVCORE_MODE_SYNC_PUSH) {
        t->modeWord = 0;
        imus.flags &= ~DEVCORE_IMUS_PUSH_RECEIVERS;
        return true;
    }
    t->modeWord = 0;
    // Works on the byte devcoreSetImuRate has just set, so it must run once per rate change; a
    // second pass would shorten the period again. A byte of 100 becomes 82.
    r->acq.readPeriodByte = static_cast<uint8_t>(truncated(r->acq.readPeriodByte / kTransmitDivider));
    const double period = r->acq.period;
    const int readCount = r->acq.readCount;
    const double tRes = t->radio.timerResolution;
    const double rRes = rx->radio.timerResolution;
    // With scheduling on, the radios time the sending themselves, and the caller's mode is changed
    // from synchronous to asynchronous push at the end of this branch.
    if (scheduling) {
        if (tRes <= 0 || rRes <= 0) return false;
        tx.repeatCount = static_cast<uint8_t>(readCount);
        // A period of 1/120 s with a resolution of 1 microsecond is 8333.3 counts, and divided by
        // 1.217 it becomes 6847.
        tx.txReadPeriod = static_cast<uint16_t>(truncated(period / tRes / kTransmitDivider));
        const int slots = g_devcore.acquisition.highestTransmitterSlot + 1;
        // The period is shared out among the slots, but a slot is never shorter than 1.5 ms. At 1
        // microsecond, 6847 counts over 2 slots give 3423.5 each, while over 5 slots they would
        // give 1369.4 and the minimum of 1500 applies.
        const double slotCounts = std::max(static_cast<double>(tx.txReadPeriod) / slots, 0.0015 / tRes);
        // Addresses go in steps of two: address 2 starts at once, address 4 after one slot,
        // address 6 after two.
        tx.slotTime = static_cast<uint16_t>((t->frame.address / 2 - 1) * truncated(slotCounts));
        // Receivers of this kind from build 31 get the read count and the single period. Others
        // get one read that spans them all, so 3 reads of 1/120 s become one period of 0.025 s.
        if (devcoreRadioKind(rx) == DEVCORE_RADIO_2048 && rx->build >= 31) {
            rxv.repeatCount = static_cast<uint8_t>(readCount);
            rxv.txReadPeriod = static_cast<uint16_t>(truncated(period / rRes));
        } else {
            rxv.repeatCount = 1;
            rxv.txReadPeriod = static_cast<uint16_t>(truncated(readCount * period / rRes));
        }
        *mode = DEVCORE_MODE_ASYNC_PUSH;
    } else if (r->port->shared) {
        if (tRes <= 0) return false;
        // Twice the repeats at half the period cover the same time. The slot offset is then half
        // of that shorter period for each address step; the receiver's values stay 0.
        tx.repeatCount = static_cast<uint8_t>(2 * readCount);
        tx.txReadPeriod = static_cast<uint16_t>(truncated(period / tRes / kTransmitDivider * 0.5));
        tx.slotTime = static_cast<uint16_t>((tx.txReadPeriod / 2) * (t->frame.address / 2 - 1));
    }
    return true;
}

// Writes the scheduling registers; failures are reported only.
void writeRadioSchedule(DeviceRecord* t, DeviceRecord* rx) {
    const AcquisitionExtras& tx = t->acqExtras;
    const AcquisitionExtras& rxv = rx->acqExtras;
    // Stops at the first failed write, so the later registers keep their old contents. Registers
    // 15-16 and 17-18 each hold one word, the transmitter's before the receiver's.
    if (writeByte(t, 14, tx.repeatCount, "Failed to set repeat count for %s") != 1) return;
    if (writeWord(t, 15, tx.txReadPeriod, "Failed to set read period for %s") != 1) return;
    if (writeWord(t, 17, tx.slotTime, "Failed to set slot time for %s") != 1) return;
    if (writeByte(rx, 14, rxv.repeatCount, "Failed to set read count for %s") != 1) return;
    writeWord(rx, 15, rxv.txReadPeriod, "Failed to set read period for %s");
}

// The register byte's time-stamp bit for the device in the mode.
bool keepsTimeStamp(const DeviceRecord& r, int mode) {
    const int st = r.stationType;
    const bool pushReceivers = devcoreClass(CLASS_IMUS).flags & DEVCORE_IMUS_PUSH_RECEIVERS;
    if (mode == 0) return false;
    if (mode == 3 && (st == 60 || st == 61)) return false;
    // The flag is tested next to mode 3 because scheduleRadio turns a scheduled mode 3 into 2
    // while the flag stays set.
    if (st == 62 && r.build < 58 && r.frame.linkKind == DEVCORE_RADIO_2048 && (mode == 3 || pushReceivers))
        return false;
    if (mode == 2 && (devcoreIsCorrin(r) || st == 62) && r.build <= 47) return false;
    return true;
}

void setControlBits(DeviceRecord* r, int mode) {
    const int st = r->stationType;
    const bool newTracker = (between(st, 62, 65) || st == 20 || st == 21);
    // The bit is the inverse of noWrap: set when noWrap is false, cleared when it is true. Station
    // types or builds outside the test keep the bit they had.
    if ((newTracker && r->build > 57) || between(st, 55, 59)) {
        if (r->acq.noWrap)
            r->acq.control &= ~kControlNoWrap;
        else
            r->acq.control |= kControlNoWrap;
    }
    // Polled mode skips this block, so the shared-port bit then keeps its previous state.
    if (mode != 0 && ((newTracker && r->build > 66) || between(st, 100, 129))) {
        if (cameraOrPsecOnPort(*r))
            r->acq.control |= kControlSharedPort;
        else
            r->acq.control &= ~kControlSharedPort;
    }
}

// Acknowledgement bits of the device and its receiver. 0 when a radio device has no receiver.
int setAcknowledgements(DeviceRecord* r, int mode, DeviceRecord** receiverOut) {
    DeviceRecord* rx = nullptr;
    const bool radio = devcoreIsRadioDevice(*r);
    if (radio) {
        rx = devcoreRadioReceiver(r);
        if (rx == nullptr) {
            devcoreSetError("No receiver associated with %s", r->name);
            return 0;
        }
        // A 2048 receiver before build 27 is treated as absent: its bits are not touched here, and
        // the null handed back keeps configureDevice from writing its control register.
        if (devcoreRadioKind(rx) == DEVCORE_RADIO_2048 && rx->build < 27) rx = nullptr;
    }
    *receiverOut = rx;
    // Both ends start with acknowledgement off, so the early return for a port with option set
    // leaves it off.
    r->acq.control &= ~kControlAcknowledge;
    r->acq.acknowledge = 0;
    if (rx) {
        rx->acq.control &= ~kControlAcknowledge;
        rx->acq.acknowledge = 0;
    }
    if (r->port->option) return 1;
    const bool pushReceivers = devcoreClass(CLASS_IMUS).flags & DEVCORE_IMUS_PUSH_RECEIVERS;
    const int st = r->stationType;
    // Either the IMU acknowledges for itself, or, for a radio device while push receivers are in
    // use, its receiver does.
    if (!radio || !pushReceivers) {
        const bool acknowledging =
            r->modeWord != 0 &&
            (devcoreIsPlainImu(*r) || (devcoreIsUrmlessStationType(st) && r->build > 71)) && st != 60 &&
            st != 61 && !(st == 62 && r->build <= 60);
        // Reads the shared-port bit, so setControlBits must have run first. In mode 2 both the
        // register bit and the record's mark are set; in mode 3 the bit alone is set and the mark
        // stays 0.
        if (acknowledging && mode == 2 && !(r->acq.control & kControlSharedPort)) {
            r->acq.control |= kControlAcknowledge;
            r->acq.acknowledge = 1;
        } else if (acknowledging && mode == 3) {
            r->acq.control |= kControlAcknowledge;
        }
    } else if (rx) {
        rx->acq.control |= kControlAcknowledge;
        rx->acq.acknowledge = 1;
        // The IMU is marked as acknowledged although its own control bit stays clear; the receiver
        // holds the bit.
        r->acq.acknowledge = 1;
    }
    return 1;
}

void writeRestoreTable(DeviceRecord* r, DeviceRecord* t) {
    const AcquisitionExtras& tx = t->acqExtras;
    const uint8_t imuType = static_cast<uint8_t>(r->frame.type);
    const uint8_t txType = static_cast<uint8_t>(t->frame.type);
    // Each row is device type, register and value. The values are copied from the records, so this
    // has to run after the control, channel and rate bytes are final. kRrtEntries must match the
    // number of rows: with fewer rows the rest would be sent as zeros.
    const uint8_t table[kRrtEntries][3] = {
        {txType, 4, t->acq.control},
        {txType, 14, tx.repeatCount},
        {txType, 15, static_cast<uint8_t>(tx.txReadPeriod >> 8)},
        {txType, 16, static_cast<uint8_t>(tx.txReadPeriod & 0xFF)},
        {txType, 17, static_cast<uint8_t>(tx.slotTime >> 8)},
        {txType, 18, static_cast<uint8_t>(tx.slotTime & 0xFF)},
        {imuType, 7, static_cast<uint8_t>(r->acq.readCount)},
        {imuType, 5, r->acq.readPeriodByte},
        {imuType, 6, static_cast<uint8_t>(r->acq.sampleCount)},
        {imuType, 9, r->acq.channelSelect},
        {imuType, 4, r->acq.control},
    };
    if (writeByte(t, 30, kRrtEntries, "Failed to set RRT length for %s") != 1) return;
    for (int i = 0; i < kRrtEntries; ++i) {
        // The index goes to register 31 before the three bytes go to 32, as it selects the entry
        // they belong to. A failure is reported and ends the loop, leaving later entries
        // unwritten.
        if (writeByte(t, 31, static_cast<uint8_t>(i), "Failed to set RRT index for %s") != 1) return;
        if (devcoreSetMemoryBlock(t, 32, 3, table[i]) != 1) {
            devcoreSetError("Failed to set RRT entry %d for %s", i, t->name);
            return;
        }
    }
}

// Steps of one device after its rate: sample count, reply items, control and acknowledgements.
// stop: the failure ends the configuration (polled requests).
int configureDevice(DeviceRecord* r, const ImuConfig& c, int changed, bool* stop) {
    const bool polledRequest = c.mode == DEVCORE_MODE_POLLED;
    // This is the mode devcoreSetImuRate stored, which can differ from the requested c.mode: a
    // request for automatic runs as 2 or 3.
    const int mode = r->modeWord;
    int result = 1;
    if (c.sampleCount != r->acq.sampleCount) {
        r->acq.sampleCount = c.sampleCount;
        result = writeByte(r, 6, static_cast<uint8_t>(c.sampleCount), "Failed to set sample count for %s");
        if (result != 1 && polledRequest) return *stop = true, result;
    }
    // Also rewritten when the rate or mode changed, because the time-stamp bit depends on the mode
    // even if the selected items are the same.
    if (c.channelSelect != r->acq.channelSelectWord || changed) {
        r->acq.channelSelectWord = c.channelSelect;
        uint8_t byte = static_cast<uint8_t>(devcoreChannelSelectConvert(c.channelSelect, 1));
        // devcoreChannelSelectConvert fills bits 0 to 5, so bit 6 is free for the time stamp.
        if (keepsTimeStamp(*r, mode)) byte |= kChannelTimeStamp;
        r->acq.channelSelect = byte;
        result = writeByte(r, 9, byte, "Failed to set channel select for %s");
        if (result != 1 && polledRequest) return *stop = true, result;
        // Rebuilt from the new selection. Unlike a failed register write, a failure here ends the
        // configuration in push modes too.
        if (!devcoreSetupImuMap(r)) return *stop = true, 0;
    }
    const bool pushReceivers = devcoreClass(CLASS_IMUS).flags & DEVCORE_IMUS_PUSH_RECEIVERS;
    // Needs the channelSelect byte from the step above and has to be settled before setControlBits
    // turns it into a register bit.
    r->acq.noWrap =
        mode == 3 && !((r->acq.channelSelect & kChannelTimeStamp) && devcoreIsPlainImu(*r) && pushReceivers);
    setControlBits(r, mode);
    DeviceRecord* rx = nullptr;
    if (!setAcknowledgements(r, mode, &rx)) return *stop = true, 0;
    result = writeByte(r, 4, r->acq.control, "Failed to set control register for %s");
    if (result != 1) {
        // In push modes a failed control write is reported by its message alone: the device counts
        // as done with 1, and the receiver, transmitter and restore table steps are skipped.
        if (polledRequest) return *stop = true, result;
        return 1;
    }
    if (rx) result = writeByte(rx, 4, rx->acq.control, "Failed to set control register for %s");
    DeviceRecord* t = devcoreTransmitterOf(*r);
    // Goes on when there is no receiver to write or when its write worked. The shared mark of the
    // port comes from an earlier devcoreSummariseModes.
    if ((rx == nullptr || result == 1) && t && r->frame.linkKind == DEVCORE_RADIO_4096) {
        if (r->port->shared)
            t->acq.control |= kControlSharedPort;
        else
            t->acq.control &= ~kControlSharedPort;
        writeByte(t, 4, t->acq.control, "Failed to set control register for %s");
    }
    if (mode == 3 && r->port->shared && t) writeRestoreTable(r, t);
    return result;
}

}  // namespace

bool devcoreReceiverOfKind(int kind) {
    for (int i = 0; i < g_devcore.deviceCount; ++i) {
        const DeviceRecord& d = g_devcore.records[i];
        if (devcoreIsReceiver(d) && devcoreRadioKind(&d) == kind) return true;
    }
    return false;
}

bool devcoreCorrinOfKind(int kind) {
    for (int i = 0; i < g_devcore.deviceCount; ++i) {
        const DeviceRecord& d = g_devcore.records[i];
        // Compares the device's own link kind, whereas devcoreReceiverOfKind asks
        // devcoreRadioKind.
        if (devcoreIsCorrin(d) && d.frame.linkKind == kind) return true;
    }
    return false;
}

// The first match wins: 3 ms for a 2048 pair, 1.5 ms for a 4096 pair, 1 ms for a 1024 receiver by
// itself, otherwise the caller's delay comes back unchanged.
double devcoreSlotTime(double delay) {
    // The newer radios need a receiver and a transmitter of the kind: a receiver alone schedules
    // no sending slots.
    auto transmitterOfKind = [](int kind) {
        for (int i = 0; i < g_devcore.deviceCount; ++i) {
            const DeviceRecord& d = g_devcore.records[i];
            if (devcoreIsTransmitter(d) && d.frame.linkKind == kind) return true;
        }
        return false;
    };
    if (devcoreReceiverOfKind(DEVCORE_RADIO_2048) && transmitterOfKind(DEVCORE_RADIO_2048)) return 0.003;
    if (devcoreReceiverOfKind(DEVCORE_RADIO_4096) && transmitterOfKind(DEVCORE_RADIO_4096)) return 0.0015;
    if (devcoreReceiverOfKind(DEVCORE_RADIO_1024)) return 0.001;
    return delay;
}

int devcoreChannelSelectConvert(int value, int toRegister) {
    // Register bit i and the word bits it stands for.
    static const int kWordBits[6] = {0x003, 0x004, 0x038, 0x0C0, 0x100, 0x200};
    int out = 0;
    for (int bit = 0; bit < 6; ++bit) {
        if (toRegister) {
            if (value & kWordBits[bit]) out |= 1 << bit;
        } else if (value & (1 << bit)) {
            out |= kWordBits[bit];
        }
    }
    return out;
}

void devcoreSummariseModes(ClassList* list) {
    // Cleared first and set again below if two devices still share a port. The shared mark of the
    // port itself is set here but not cleared.
    list->flags &= ~kSeveralPerPort;
    if (list->deviceCount == 0) {
        // An empty class counts as polled; the return also keeps devices[0] from being read.
        list->outputMode = 0;
        return;
    }
    const DeviceRecord* first = list->devices[0];
    int mode = first->modeWord;
    for (int i = 1; i < list->deviceCount; ++i)
        if (list->devices[i]->modeWord != mode) mode = DEVCORE_MODE_MIXED;
    // Synchronous devices agree only if period and read count match as well, so one device with
    // another rate makes the class mixed.
    if (mode == DEVCORE_MODE_SYNC_PUSH)
        for (int i = 1; i < list->deviceCount; ++i)
            if (list->devices[i]->acq.period != first->acq.period ||
                list->devices[i]->acq.readCount != first->acq.readCount)
                mode = DEVCORE_MODE_MIXED;
    list->outputMode = mode;
    for (int i = 0; i < list->deviceCount; ++i)
        for (int j = i + 1; j < list->deviceCount; ++j)
            if (list->devices[i]->port == list->devices[j]->port) {
                list->flags |= kSeveralPerPort;
                list->devices[i]->port->shared = 1;
            }
}

int devcoreSetImuRate(DeviceRecord* record, int mode, double rate, int* changed) {
    DeviceRecord* r = record;
    ClassList& imus = devcoreClass(CLASS_IMUS);
    if (changed) *changed = 0;
    int result = 1;
    int newMode = mode;
    double period = r->acq.period;
    int readCount = r->acq.readCount;
    // Automatic becomes 3 with a Corrin or in board mode, or 2 if a VSDP device is present.
    // Otherwise a shared port without joystick inputs on the aux flag gives 3 and turns push
    // receivers on, which later makes scheduleRadio plan the sending; anything else gives 2.
    if (mode == DEVCORE_MODE_AUTOMATIC) {
        if (devcoreClass(CLASS_CORRIN).deviceCount > 0 || g_devcore.open.boardMode) {
            newMode = devcoreClass(CLASS_VSDP).deviceCount == 0 ? 3 : 2;
        } else if (r->port->shared && !(imus.flags & DEVCORE_FLAG_JOYSTICK_AUX)) {
            newMode = 3;
            imus.flags |= DEVCORE_IMUS_PUSH_RECEIVERS;
        } else {
            newMode = 2;
        }
    }
    if (newMode == DEVCORE_MODE_POLLED) {
        // A device already polled needs no stop. This write's result is the one returned, so its
        // failure also keeps the new mode from being stored below.
        if (r->modeWord != 0) {
            const uint8_t zero = 0;
            result = devcoreWriteRegisters(r, 5, 1, &zero, "Failed to set read period for %s");
        }
        readCount = 0;
        r->acq.readPeriodByte = 0;
    } else {
        if (newMode == DEVCORE_MODE_ASYNC_PUSH) {
            period = (r->stationType == 60 && r->build == 42) ? 1.0 / 120 : 1.0 / 180;
            readCount = 0;
        } else if (newMode == DEVCORE_MODE_SYNC_PUSH) {
            syncDefaults(&period, &readCount);
        }
        if (rate > 0 && (newMode == 2 || newMode == 3)) {
            const double requested = 1.0 / rate;
            // Counts the default periods that fit in the requested one. At 60 per second and 1/180
            // s that is 3.1, so 3; the 0.1 keeps a quotient of 2.9999 from dropping to 2. Above
            // about 200 per second n is 0 and the rate is refused.
            const int n = truncated(requested / period + 0.1);
            if (n < 1) {
                devcoreSetError("Requested rate is too high");
                return 0;
            }
            if (newMode == DEVCORE_MODE_SYNC_PUSH) {
                // Stretches the period so that n reads fill the request exactly: 50 per second
                // with a default of 1/180 s gives n = 3 and a period of 1/150 s.
                period = requested / n;
                if (devcoreClass(CLASS_URMS).deviceCount > 0) {
                    // With URMs present the reads cover about 27 ms instead: 4 reads at 1/150 s.
                    // At 65 per second and a default of 1/120 s the period is 0.0154 s and the
                    // count 1, which is refused.
                    readCount = truncated(0.027 / period + 0.1);
                    if (readCount == 1) {
                        devcoreSetError("Requested rate is not supported");
                        return 0;
                    }
                } else {
                    readCount = n;
                }
            } else {
                period = requested;
            }
        }
        // The read period is one byte of the descriptor's unit and the read count one byte of
        // register 7: a value either cannot hold fails the device before anything is written.
        const double unit = r->imu.readPeriodUnit;
        // A unit of 0.0001 s turns 1/120 s into 83. A unit of 0 gives 0 units, which the check
        // below rejects for both push modes.
        const double units = unit > 0 ? std::floor(period / unit) : 0;
        if (newMode == 2 || newMode == 3) {
            if (!(units >= 1 && units <= kByteMax) || readCount > kByteMax) {
                devcoreSetError("Requested rate is not supported");
                return 0;
            }
        }
        r->acq.period = period;
        r->acq.readCount = readCount;
        r->imu.period = period;
        r->imu.readCount = readCount;
        r->acq.readPeriodByte = static_cast<uint8_t>(units);
    }
    // Serves the polled path too: the read count becomes 0 while the period keeps its last value.
    r->acq.period = period;
    r->acq.readCount = readCount;

    DeviceRecord* t = devcoreTransmitterOf(*r);
    DeviceRecord* rx = devcoreRadioReceiver(r);
    int resultingMode = newMode;
    const bool radio = t && rx;
    bool scheduled = true;
    // Runs after the period and read count are stored because scheduleRadio reads them from the
    // record. It may change resultingMode and readPeriodByte, so the comparison and the register
    // writes come after it.
    if (radio) scheduled = scheduleRadio(r, t, rx, &resultingMode, imus.flags & DEVCORE_IMUS_PUSH_RECEIVERS);
    // Compares both the request and its outcome with what was last accepted, since the same
    // request can resolve differently once other devices are present. Repeating an unchanged
    // request writes no schedule or rate registers.
    const bool differs =
        mode != r->acq.requestedMode || resultingMode != r->modeWord || rate != r->acq.requestedRate;
    if (changed) *changed = differs ? 1 : 0;
    if (radio && differs) {
        if (scheduled)
            writeRadioSchedule(t, rx);
        else
            devcoreSetError("Failed to set read period for %s", t->name);
    }
    if (differs) {
        // The period is written only after the count was accepted. Failures here are reported but
        // leave result as it was.
        if (writeByte(r, 7, static_cast<uint8_t>(readCount), "Failed to set read count for %s") == 1)
            writeByte(r, 5, r->acq.readPeriodByte, "Failed to set read period for %s");
    }
    if (resultingMode != 0 && resultingMode != 2 && resultingMode != 3) {
        devcoreSetError("Illegal mode for %s", r->name);
        return 0;
    }
    // Stored on success alone, so after a failed stop the same request still differs and is tried
    // again.
    if (result == 1) {
        r->modeWord = resultingMode;
        r->acq.requestedRate = rate;
        r->acq.requestedMode = mode;
    }
    return result;
}

int devcoreSetImuConfig(DeviceRecord* record, ImuConfig& config) {
    DeviceSelection selection;
    if (!devcoreSelectDevices(record, &devcoreClass(CLASS_IMUS), &selection)) {
        devcoreSetError("Failed to get IMU device list");
        return 0;
    }
    // The request is checked in full before a device is touched, so an illegal value changes no
    // registers.
    if (config.sampleCount == 0 || config.sampleCount > 16) {
        devcoreSetError("Illegal IMU sample count specified");
        return 0;
    }
    if (config.mode > 3) {
        devcoreSetError("Illegal IMU output mode specified");
        return 0;
    }
    if (config.channelSelect == 0) {
        devcoreSetError("Illegal IMU channel select specified");
        return 0;
    }
    // Changes the caller's struct: after the call config.mode shows polled instead of automatic.
    if (config.mode == DEVCORE_MODE_AUTOMATIC &&
        (devcoreClass(CLASS_CORRIN).flags & DEVCORE_CORRIN_OLD_MODES))
        config.mode = DEVCORE_MODE_POLLED;
    int result = 1;
    for (DeviceRecord* r : selection) {
        int changed = 0;
        result = devcoreSetImuRate(r, config.mode, config.rate, &changed);
        // A rate that cannot be set ends the loop, and devices after it keep their old
        // configuration while earlier ones keep the new one.
        if (result != 1) {
            devcoreSetError("Failed to set mode for %s", r->name);
            break;
        }
        bool stop = false;
        result = configureDevice(r, config, changed, &stop);
        // Without stop the loop goes on, so the value returned is that of the last device handled.
        if (stop) break;
    }
    // Runs after an early break as well, because devices before it may already have changed mode.
    // URMs are included since they can share ports too.
    devcoreSummariseModes(&devcoreClass(CLASS_IMUS));
    devcoreSummariseModes(&devcoreClass(CLASS_URMS));
    return result;
}

void devcoreFillImuConfig(const DeviceRecord* record, ImuConfig& config) {
    config = ImuConfig{};
    // The mode is the one the device runs in, but the rate is the one asked for, so 0 can come
    // back when the default period is in use.
    config.mode = static_cast<uint16_t>(record->modeWord);
    config.sampleCount = static_cast<uint16_t>(record->acq.sampleCount);
    config.channelSelect = record->acq.channelSelectWord;
    config.rate = record->acq.requestedRate;
}

int devcoreImuSetConfig(DeviceHandle* handle, ImuConfig& config) {
    devcoreClearError();
    DeviceRecord* record = nullptr;
    // Without a handle the record stays null and the choice of devices is left to
    // devcoreSelectDevices.
    if (handle) {
        record = devcoreSlotRecord(handle, DEVCORE_TYPE_IMU, 0, "Can't set IMU config with supplied handle");
        if (record == nullptr) return 0;
    }
    return devcoreOneOrZero(devcoreSetImuConfig(record, config));
}

int devcoreImuGetConfig(DeviceHandle* handle, ImuConfig& config) {
    const DeviceRecord* record =
        devcoreSlotRecord(handle, DEVCORE_TYPE_IMU, 0, "Can't get IMU config with supplied handle");
    if (record == nullptr) return 0;
    devcoreFillImuConfig(record, config);
    return 1;
}
