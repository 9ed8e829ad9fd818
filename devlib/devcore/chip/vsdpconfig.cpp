// VSDP configuration: the packet a Strixel-based device pushes, the reply map and scale factors
// its decoder reads, the serial speed the data rate needs, and the configuration read back.
#include <cstring>

#include "devlib/devcore/camera/camera.h"
#include "devlib/devcore/chip/chip.h"
#include "devlib/devcore/core/core.h"
#include "devlib/devcore/transport/transport.h"
#include "devlib/lebytes.h"
#include "devlib/vsdp/vsdp.h"

namespace {

constexpr int kCameraBaudRegister = 8;  // the camera's own: it follows the chip's divisor
// Bit 10, the lowest of kAhrsFields; it alone decides whether AHRS counts as enabled when a
// configuration is read back.
constexpr uint32_t kAhrsField = 0x400;
constexpr uint32_t kAhrsFields = 0x7C00;  // bits 10..14
constexpr uint32_t kRawWordFields = 0xF0000000;
constexpr uint8_t kKeepAlive = 10;

// bytes / entries is the size of one value: {6, 3} is three 2-byte values, {4, 4} four single
// bytes. An empty {} marks a bit that adds nothing to the packet.
struct FieldWidth {
    uint8_t bytes;
    uint8_t entries;
};
// Bytes and map entries of each field bit, by device type.
constexpr FieldWidth kTamblinFields[32] = {
    {1, 1}, {2, 1}, {6, 3}, {6, 3}, {2, 1}, {1, 1}, {1, 1}, {2, 1}, {2, 1}, {4, 4}, {6, 3},
    {8, 4}, {6, 3}, {6, 3}, {6, 3}, {},     {},     {},     {},     {},     {},     {},
    {},     {},     {},     {},     {},     {},     {6, 3}, {6, 3}, {6, 3}, {2, 1},
};
// Bits 11 to 31 are not listed and are therefore zero, which buildDecoding skips.
constexpr FieldWidth kVsdpFields[32] = {
    {1, 1}, {1, 1}, {2, 1}, {6, 3}, {6, 3}, {2, 1}, {6, 3}, {8, 4}, {6, 3}, {6, 3}, {6, 3},
};

bool compassStation(const DeviceRecord& r) {
    return r.stationType >= 150 && r.stationType <= 153;
}
// Compass stations qualify from build 4, the other listed types from build 407.
bool keepAliveStation(const DeviceRecord& r) {
    const int s = r.stationType;
    if (compassStation(r)) return r.build > 3;
    return (s == 22 || (s >= 130 && s <= 132) || (s >= 154 && s <= 156)) && r.build >= 407;
}

int writeRegister(DeviceRecord* r, int reg, uint8_t value, const char* failure) {
    return devcoreWriteRegisters(r, reg, 1, &value, failure);
}

int unsupported(const DeviceRecord* r) {
    devcoreSetError("Unsupported packet config for %s", r->name);
    return 0;
}

// The field word the packet type stands for; 0 for a packet type there is none of.
uint32_t fieldWordFor(const DeviceRecord& r, int packetType, uint32_t custom) {
    switch (packetType) {
        case 3:
            return compassStation(r) ? 15 : 29;
        case 4:
            return compassStation(r) ? 31 : 61;
        case 100:
            return custom;
        default:
            return 0;
    }
}

// The reply map of the field word and the scale factors the decoder applies; the packet's
// length, or 0 when it is outside 4..50.
int buildDecoding(DeviceRecord* r, uint32_t fieldWord, const FieldWidth* widths) {
    VsdpDecoding& d = r->vsdpDecoding;
    // Starts from an empty map, since the entries below are appended at entryCount. This also
    // clears period, which configure sets afterwards.
    d = VsdpDecoding{};
    d.firstVector = 3.90625e-5f;
    d.secondVector = 6.25e-6f;
    d.euler = 0.0001;
    d.bit7Value = 0.0014648;
    d.bit6Value = 0.0234375;
    d.bit8Value = 0.05f;
    d.otherScales[0] = 1e-6;
    d.otherScales[1] = 3.05185095e-5;
    d.otherScales[2] = 3.05185095e-5;
    // The count includes the two bytes that precede the first field, which is why offset starts at
    // 2 as well.
    int length = 2;
    for (int bit = 0; bit < 32; ++bit)
        if (fieldWord & (1u << bit)) length += widths[bit].bytes;
    if (length < 4 || length > 50) {
        devcoreSetError("Incorrect reply map length for %s", r->name);
        return 0;
    }
    int offset = 2;
    for (int bit = 0; bit < 32; ++bit) {
        const FieldWidth w = widths[bit];
        // Skipping a bit without width also keeps the division below from dividing by zero.
        if (!(fieldWord & (1u << bit)) || w.bytes == 0) continue;
        const int size = w.bytes / w.entries;
        // Word 15 in the Tamblin table gives eight entries: bit 0 at offset 2, bit 1 at 3, bit 2
        // at 5, 7 and 9, bit 3 at 11, 13 and 15. offset ends at 17, the length.
        for (int e = 0; e < w.entries; ++e, offset += size)
            d.entries[d.entryCount++] = {static_cast<uint8_t>(bit), static_cast<uint8_t>(offset),
                                         static_cast<uint8_t>(size)};
    }
    d.replyLength = length;
    return length;
}

// The baud divisor the packet needs at the data rate.
int neededBaudDivisor(const DeviceRecord& r, int rateDivisor, int replyLength) {
    // For camera stations the rate alone decides and the packet length plays no part. A smaller
    // divisor means a faster port.
    if (devcoreIsCameraStationType(r.stationType)) return rateDivisor > 4 ? 8 : 4;
    // Packets per second times bytes, with two extra per packet, ten bits a byte and 15 percent of
    // headroom. A 17-byte packet needs 21850 at rate divisor 10, giving 8, and 218500 at rate
    // divisor 1, giving 4.
    const double bitsPerSecond = 1000.0 / rateDivisor * (replyLength + 2) * 10 * 1.15;
    if (bitsPerSecond < 115201) return 8;
    if (bitsPerSecond < 230401) return 4;
    if (bitsPerSecond < 460801) return 2;
    return 1;
}

DeviceRecord* cameraOnPort(const StationPort* port) {
    const ClassList& cameras = devcoreClass(CLASS_CAMERAS);
    for (int i = 0; i < cameras.deviceCount; ++i)
        if (cameras.devices[i]->port == port) return cameras.devices[i];
    return nullptr;
}

// Moves the device and its port to the divisor's speed when a trial at it succeeds; a camera
// sharing the port follows.
int changeSpeed(DeviceRecord* r, int divisor) {
    StationPort* port = r->port;
    const int current = r->vsdp.baudSetting;
    // The trial moves only the port, then returns it to the current speed, because the chip is
    // still there and the register write must reach it. A baudSetting of 0 gives no speed to
    // return to, so the trial is skipped.
    if (current != 0) {
        // A speed the port refuses is no error: the divisor falls back to the current one and the
        // function ends with 1, nothing changed.
        if (!devcoreSetPortSpeed(port, VSDP_BAUD_BASE / divisor)) divisor = current;
        if (!devcoreSetPortSpeed(port, VSDP_BAUD_BASE / current)) {
            devcoreSetError("Failed to restore speed for %s", port->name);
            return 0;
        }
    }
    // The camera is told before the VSDP chip, so that if it refuses, the chip and the port can
    // simply stay at the current speed.
    if (divisor != current && devcoreIsCameraStationType(r->stationType)) {
        DeviceRecord* camera = cameraOnPort(port);
        const uint8_t value = static_cast<uint8_t>(divisor);
        if (camera && devcoreSetMemoryBlock(camera, kCameraBaudRegister, 1, &value) != 1) divisor = current;
    }
    if (divisor == current) return 1;
    // The write travels at the old speed, so the port may move only after it. baudSetting changes
    // last, once both have succeeded.
    int result = writeRegister(r, VSDP_REG_BAUD_DIVISOR, static_cast<uint8_t>(divisor),
                               "Failed to set baud rate for %s");
    if (result != 1) return result;
    if (!devcoreSetPortSpeed(port, VSDP_BAUD_BASE / divisor)) {
        devcoreSetError("Failed to set speed for %s", r->name);
        return 0;
    }
    r->vsdp.baudSetting = divisor;
    return 1;
}

// Prepares the decoding, settles the serial speed, then writes the registers. config is the
// caller's own object: field bits changed here are seen by the caller and by the next device of
// the selection.
int configure(VsdpConfig& config, DeviceRecord* r) {
    if (compassStation(*r)) {
        // Enabling sets bit 10 alone. Otherwise a word with bit 10 set loses bits 10 to 14, so
        // 0x7C0F becomes 0x000F.
        if (config.ahrsEnable && r->build > 4)
            config.fieldWord |= kAhrsField;
        else if (config.fieldWord & kAhrsField)
            config.fieldWord &= ~kAhrsFields;
    }
    const uint32_t fieldWord = fieldWordFor(*r, config.packetType, config.fieldWord);
    // The rate is 1000 / divisor samples per second, and the chip holds the divisor in a byte.
    if (fieldWord == 0 || config.rateDivisor < 1 || config.rateDivisor > 255) return unsupported(r);
    const bool tamblin = devcoreIsTamblin(*r);
    if (!devcoreIsVsdp(*r)) return unsupported(r);
    const uint32_t required = tamblin ? 0x3 : 0x5;  // flags byte, and the packet time (PTL)
    if ((fieldWord & required) != required) {
        devcoreSetError("Discrete flag byte and PTL are required in custom packet config for %s", r->name);
        return 0;
    }
    if (tamblin && (config.fieldWord & kRawWordFields) && devcoreUnlockVsdp(r) != 1) {
        devcoreSetError("Error unlocking %s", r->name);
        return 0;
    }
    // Comes first because the speed depends on the length, and because it resets the decoding, so
    // period must be stored after it.
    const int length = buildDecoding(r, fieldWord, tamblin ? kTamblinFields : kVsdpFields);
    if (length == 0) return 0;
    // The speed is settled before the new rate and packet are written, so the port can carry what
    // they ask for.
    int result = changeSpeed(r, neededBaudDivisor(*r, config.rateDivisor, length));
    if (result != 1) return result;

    VsdpSettings& s = r->vsdpSettings;
    s.rateDivisor = config.rateDivisor;
    r->vsdpDecoding.period = config.rateDivisor / 1000.0;
    s.packetType = config.packetType;
    s.fieldWord = fieldWord;
    s.replyLength = length;
    // Both are cleared first and set again only after the keep-alive register is written, so a
    // setting from an earlier configuration does not linger.
    s.keepAlive = 0;
    r->acq.acknowledge = 0;
    result = writeRegister(r, VSDP_REG_RATE_DIVISOR, static_cast<uint8_t>(config.rateDivisor),
                           "Failed to set data rate for %s");
    if (result != 1) return result;
    if (!tamblin) {
        result = writeRegister(r, VSDP_REG_PACKET_TYPE, static_cast<uint8_t>(config.packetType),
                               "Failed to set packet type for %s");
        if (result != 1) return result;
    }
    if (config.ahrsEnable && r->build > 4) {
        // Stored before the write and taken back to 0 if that fails. A station that is not a
        // compass station keeps the value in the record with no register written.
        s.ahrsValue = config.ahrsValue;
        if (compassStation(*r)) {
            result = writeRegister(r, VSDP_REG_AHRS_COMPASS, config.ahrsValue,
                                   "Failed to enable AHRS compass for %s");
            if (result != 1) {
                s.ahrsValue = 0;
                return result;
            }
        }
    }
    if (config.packetType == 100) {
        uint8_t word[4];
        // For packet type 100 this equals fieldWord, including any AHRS bits changed at the top.
        lePutU32(word, config.fieldWord);
        result = devcoreWriteRegisters(r, VSDP_REG_CUSTOM_PACKET, 4, word,
                                       "Failed to set custom packet config for %s");
        if (result != 1) return result;
    }
    if (!r->port->option && keepAliveStation(*r)) {
        result = writeRegister(r, VSDP_REG_KEEP_ALIVE, kKeepAlive, "Failed to set keep alive timeout for %s");
        if (result != 1) return result;
        s.keepAlive = kKeepAlive;
        r->acq.acknowledge = 1;
    }
    return 1;
}

}  // namespace

// A null record means every device of the VSDP class. The first failure ends the loop, leaving the
// devices before it configured and those after it untouched.
int devcoreSetVsdpConfig(DeviceRecord* record, VsdpConfig& config) {
    DeviceSelection selection;
    if (!devcoreSelectDevices(record, &devcoreClass(CLASS_VSDP), &selection)) {
        devcoreSetError("Failed to get VSDP device list");
        return 0;
    }
    for (DeviceRecord* r : selection) {
        const int result = configure(config, r);
        if (result != 1) return result;
    }
    return 1;
}

int devcoreVsdpSetConfig(DeviceHandle* handle, VsdpConfig& config) {
    DeviceRecord* one = nullptr;
    // The handle lookup clears the error itself, but a null handle, which selects the whole class,
    // does not go through it.
    devcoreClearError();
    if (handle != nullptr) {
        one = devcoreSlotRecord(handle, DEVCORE_TYPE_VSDP, DEVCORE_TYPE_TAMBLIN,
                                "Can't set VSDP config with supplied handle");
        if (one == nullptr) return 0;
    }
    return devcoreOneOrZero(devcoreSetVsdpConfig(one, config));
}

int devcoreVsdpGetConfig(DeviceHandle* handle, VsdpConfig& config) {
    DeviceRecord* r = devcoreSlotRecord(handle, DEVCORE_TYPE_VSDP, DEVCORE_TYPE_TAMBLIN,
                                        "Can't get VSDP config with supplied handle");
    if (r == nullptr) return 0;
    uint8_t rate = 0, packetType = 0, fields[4] = {}, ahrs = 0;
    int result = devcoreReadRegisters(r, VSDP_REG_RATE_DIVISOR, 1, &rate, "Failed to get data rate for %s");
    if (result == 1)
        result =
            devcoreReadRegisters(r, VSDP_REG_PACKET_TYPE, 1, &packetType, "Failed to get packet type for %s");
    if (result == 1)
        result = devcoreReadRegisters(r, VSDP_REG_CUSTOM_PACKET, 4, fields,
                                      "Failed to get custom packet config for %s");
    if (result == 1)
        result = devcoreReadRegisters(r, VSDP_REG_AHRS_COMPASS, 1, &ahrs, "Failed to get AHRS config for %s");
    // config is filled only after all four reads succeeded, so a failure leaves it as the caller
    // passed it.
    if (result != 1) return 0;
    // What the device holds; the record keeps the configuration its packets are decoded by.
    config.packetType = packetType;
    config.fieldWord = leGetU32(fields);
    config.rateDivisor = rate;
    config.ahrsValue = ahrs;
    // Taken from bit 10 of the custom packet word, not from the AHRS register, whose value goes to
    // ahrsValue.
    config.ahrsEnable = (config.fieldWord & kAhrsField) ? 1 : 0;
    return 1;
}
