// Registers and memory: byte-wise block reads and writes, the 16-bit registers of radio
// devices, the write-enable sequence, the getMemory and setMemory slots and the little-endian
// conversions.
#include <cstdint>
#include <cstring>

#include "devlib/devcore/core/core.h"
#include "devlib/devcore/transport/commands.h"
#include "devlib/devcore/transport/transport.h"
#include "devlib/lebytes.h"

namespace {

// Reads and writes device registers, one command per byte for blocks and one per byte pair for
// 16-bit registers. The slots turn a handle into a record and choose between these two paths by
// device type and address. Bad arguments are answered with 0 before a command is sent, while a
// failed command's own result is passed on, so callers can tell a time-out apart. The guarded
// write pairs an enable register with the data and repeats both, changing the shared retry and
// report switches meanwhile.
constexpr double kRegisterTimeout = 0.05;

// Address 255 is the last start accepted; 256 is refused.
bool blockArgumentsOk(int start, int count) {
    if (count < 1) {
        devcoreSetError("Illegal memory block size");
        return false;
    }
    if (start > 255) {
        devcoreSetError("Memory address too large");
        return false;
    }
    return true;
}

// 16-bit registers exist on radio devices of kind 4096, and on kind 2048 from a firmware build
// on (transmitters 45, receivers 32).
bool supports16Bit(DeviceRecord* record, int count) {
    // The size is tested before the radio kind is asked for, so a wrong count ends here on any
    // device.
    if (count != 2) {
        devcoreSetError("Register access for %s is 16-bit only", record->name);
        devcoreSetError("Operation not supported for %s", record->name);
        return false;
    }
    const int kind = devcoreRadioKind(record);
    const bool ok = kind == DEVCORE_RADIO_4096 ||
                    (kind == DEVCORE_RADIO_2048 && ((devcoreIsTransmitter(*record) && record->build >= 45) ||
                                                    (devcoreIsReceiver(*record) && record->build >= 32)));
    if (!ok) devcoreSetError("Operation not supported for %s", record->name);
    return ok;
}

// The record behind a handle of any class, and whether the address is a 16-bit register of it:
// page 1 of a radio receiver or transmitter.
DeviceRecord* memoryRecord(DeviceHandle* handle, int address, const char* failure, bool* register16) {
    // A link handle without a receiver is refused with the handle's text alone.
    DeviceRecord* record = devcoreSlotRecord(handle, 0, 0, failure, true);
    if (record == nullptr) return nullptr;
    const int type = record ? record->frame.type : 0;
    *register16 = devcoreIsRadioUnit(type) && (address & 0xFF00) == 0x100;
    return record;
}

}  // namespace

// Three bytes from 10 take three commands, for 10, 11 and 12. A failure stops the loop with the
// bytes read so far already in the buffer.
int devcoreGetMemoryBlock(DeviceRecord* record, int start, int count, uint8_t* buffer) {
    if (!blockArgumentsOk(start, count)) return 0;
    for (int i = 0; i < count; ++i) {
        const uint8_t command[2] = {DEVCORE_CMD_GET_REGISTER, static_cast<uint8_t>((start + i) & 0xFF)};
        const int result = devcoreCommand(record, command, 2, buffer + i, 1, kRegisterTimeout);
        if (result != 1) {
            devcoreSetError("Failed to get memory block at %d for %s", start + i, record->name);
            return result;
        }
    }
    return 1;
}

int devcoreSetMemoryBlock(DeviceRecord* record, int start, int count, const uint8_t* data) {
    // A linked device out of contact is left alone.
    if (devcoreIsLinked(*record) && record->linkState == 0) return 1;
    if (!blockArgumentsOk(start, count)) return 0;
    // Bytes are written in rising address order, and a failure leaves the earlier ones written.
    for (int i = 0; i < count; ++i) {
        const uint8_t command[3] = {DEVCORE_CMD_SET_REGISTER, static_cast<uint8_t>((start + i) & 0xFF),
                                    data[i]};
        const int result = devcoreCommand(record, command, 3, nullptr, 0, kRegisterTimeout);
        if (result != 1) {
            devcoreSetError("Failed to set memory location at %d for %s", start + i, record->name);
            return result;
        }
    }
    return 1;
}

// The buffer gets the low byte first. For a register holding 0x1234 the reply carries 0x12 then
// 0x34 after its first byte, which is not used, and the buffer receives 0x34, 0x12.
int devcoreGetRegister16(DeviceRecord* record, int reg, int count, uint8_t* buffer) {
    if (!supports16Bit(record, count)) return 0;
    const uint8_t code =
        devcoreIsReceiver(*record) ? DEVCORE_CMD_GET_RX_REGISTER16 : DEVCORE_CMD_GET_TX_REGISTER16;
    const uint8_t command[2] = {code, static_cast<uint8_t>(reg & 0xFF)};
    uint8_t reply[3] = {};
    const int result = devcoreCommand(record, command, 2, reply, 3, kRegisterTimeout);
    if (result != 1) {
        devcoreSetError("Failed to get register %x for %s", reg, record->name);
        return result;
    }
    buffer[0] = reply[2];  // the device sends the high byte first
    buffer[1] = reply[1];
    return 1;
}

int devcoreSetRegister16(DeviceRecord* record, int reg, int count, const uint8_t* data) {
    if (!supports16Bit(record, count)) return 0;
    const uint8_t code =
        devcoreIsReceiver(*record) ? DEVCORE_CMD_SET_RX_REGISTER16 : DEVCORE_CMD_SET_TX_REGISTER16;
    // The caller's data is low byte first, as the read returns it, and is turned round for the
    // device: 0x34, 0x12 goes out as 0x12, 0x34.
    const uint8_t command[4] = {code, static_cast<uint8_t>(reg & 0xFF), data[1], data[0]};
    uint8_t reply[1];
    const int result = devcoreCommand(record, command, 4, reply, 1, kRegisterTimeout);
    if (result != 1) {
        devcoreSetError("Failed to set register %x for %s", reg, record->name);
        return result;
    }
    return 1;
}

// Enable and data are repeated as a pair, up to 3 times for a direct device and 30 for a linked
// one, until the data write succeeds.
int devcoreEnableWrite(DeviceRecord* record, int enableRegister, uint8_t enableValue, int dataRegister,
                       int count, const uint8_t* data) {
    DevcoreSwitches& sw = g_devcore.switches;
    const int limit = devcoreIsLinked(*record) ? 30 : 3;
    int result = 0;
    for (int attempt = 1; attempt <= limit; ++attempt) {
        sw.retry = 0;
        // Errors of the earlier attempts are expected and stay quiet; only the last one reports.
        sw.report = attempt == limit ? 1 : 0;
        result = devcoreSetMemoryBlock(record, enableRegister, 1, &enableValue);
        bool writeData = result == 1;
        if (result != 1) {
            devcoreSetError("Failed to enable %s for write", record->name);
            // A receiver or a linked device may have taken the enable although its answer was lost.
            writeData = result != DEV_TIMEOUT && (devcoreIsReceiver(*record) || devcoreIsLinked(*record));
        }
        if (writeData) {
            // The data's result replaces the enable's, so an attempt counts as successful when the
            // data got through, even if the enable seemed to fail.
            result = devcoreSetMemoryBlock(record, dataRegister, count, data);
            if (result != 1) devcoreSetError("Failed to set memory for %s", record->name);
        }
        // Both switches are set to 1 after each attempt, before the loop can end, rather than to
        // the values found on entry.
        sw.report = 1;
        sw.retry = 1;
        if (result == 1) break;
    }
    return result;
}

// The failure text is a format that receives the device's name. Null adds no text beyond that of
// the block read.
int devcoreReadRegisters(DeviceRecord* record, int start, int count, uint8_t* buffer, const char* failure) {
    const int result = devcoreGetMemoryBlock(record, start, count, buffer);
    if (result != 1 && failure) devcoreSetError(failure, record->name);
    return result;
}

// The failure text works as in devcoreReadRegisters.
int devcoreWriteRegisters(DeviceRecord* record, int start, int count, const uint8_t* data,
                          const char* failure) {
    const int result = devcoreSetMemoryBlock(record, start, count, data);
    if (result != 1 && failure) devcoreSetError(failure, record->name);
    return result;
}

int devcoreGetMemory(DeviceHandle* handle, int address, int count, uint8_t* buffer) {
    bool register16 = false;
    DeviceRecord* record =
        memoryRecord(handle, address, "Can't get memory with supplied handle", &register16);
    if (record == nullptr) return 0;
    // The page is taken off, as the 16-bit command carries just the register number. The result is
    // not reduced to 1 or 0 as in the NVRAM slots.
    if (register16) return devcoreGetRegister16(record, address & 0xFF, count, buffer);
    return devcoreGetMemoryBlock(record, address, count, buffer);
}

int devcoreSetMemory(DeviceHandle* handle, int address, int count, const uint8_t* data) {
    bool register16 = false;
    DeviceRecord* record =
        memoryRecord(handle, address, "Can't set memory with supplied handle", &register16);
    if (record == nullptr) return 0;
    // The count must be 2 on this path; the byte path takes one or more.
    if (register16) return devcoreSetRegister16(record, address & 0xFF, count, data);
    return devcoreSetMemoryBlock(record, address, count, data);
}

// Laying the bytes out in little-endian order and copying them back leaves the value unchanged on
// a little-endian host and swaps it on a big-endian one. The copy avoids reading the byte array
// through an integer pointer.
uint16_t devcoreHostToLe16(uint16_t value) {
    uint8_t bytes[2];
    lePutU16(bytes, value);
    uint16_t out;
    std::memcpy(&out, bytes, sizeof out);
    return out;
}

// On a big-endian host 0x11223344 becomes 0x44332211.
uint32_t devcoreHostToLe32(uint32_t value) {
    uint8_t bytes[4];
    lePutU32(bytes, value);
    uint32_t out;
    std::memcpy(&out, bytes, sizeof out);
    return out;
}

// Takes the raw bytes as received, not an integer already loaded from them: 0x34, 0x12 gives
// 0x1234 whatever the host's byte order.
uint16_t devcoreLe16ToHost(const uint8_t* bytes) {
    return leGetU16(bytes);
}

uint32_t devcoreLe32ToHost(const uint8_t* bytes) {
    return leGetU32(bytes);
}

float devcoreLeFloatToHost(const uint8_t* bytes) {
    return leGetFloat(bytes);
}
