// PSEC and VSDP operations: PSEC state, acknowledgements and memory; the chip's unlock,
// calibration blocks and reprogramming.
#include <algorithm>
#include <cstring>
#include <memory>
#include <new>

#include "devlib/devcore/camera/camera.h"
#include "devlib/devcore/chip/chip.h"
#include "devlib/devcore/core/core.h"
#include "devlib/devcore/transport/commands.h"
#include "devlib/devcore/transport/transport.h"
#include "devlib/osutil.h"
#include "devlib/timeutil.h"
#include "devlib/vsdp/vsdp.h"
#include "devlib/vsdp/vsdpframes.h"
#include "devlib/vsdp/vsdpimage.h"

namespace {

// Carries out PSEC and chip operations over the transport: PSEC state and memory, the factory
// unlock, calibration data and firmware loading. Entry points turn a handle into a device record,
// and the helpers strip ready-built chip frames down to commands. Ordinary chip requests use the
// device's own record, while bootloader requests use a copy addressed to 0. Success is 1; a
// failure is 0 or the transport's own result, so callers compare with 1 rather than test for
// nonzero. Calibration access unlocks a Tamblin first, and reprogramming needs bootloader mode
// before the first packet.
constexpr double kShortTimeout = 0.05;
// Tested against psecControl, the record's copy of the register, so the device needn't be asked
// whether the bit is set.
constexpr uint8_t kPsecAcksOff = 0x02;  // register 4
constexpr int kPsecControlRegister = 4;

constexpr int kCalBytes = VSDP_CAL_BLOCK_COUNT * VSDP_CAL_BLOCK_SIZE;
constexpr int kCalReplyBytes = 2 + VSDP_CAL_BLOCK_SIZE;  // the reply mark, the block number, its six bytes

// Each attempt makes two exchanges with a 0.01 s timeout, so a silent device costs about 25 * 2 *
// 0.01 = 0.5 s of waiting.
constexpr int kBootAttempts = 25;
constexpr int kFileSlack = 100;  // a file that grows while read is caught

// The range test relies on the recovery states being numbered consecutively; a state inserted
// between READY and PENDING would count as recovery too.
bool inRecovery(const DeviceRecord& imu) {
    const int state = imu.pushed[imu.activeReadState].state;
    return state >= READ_RECOVERY_READY && state <= READ_RECOVERY_PENDING;
}

// An IMU of the port under wireless recovery, whose radio a PSEC state change would upset.
bool portInRecovery(const StationPort* port) {
    const ClassList& imus = devcoreClass(CLASS_IMUS);
    // The match is on the port, so one recovering IMU holds back every PSEC that shares its port.
    for (int i = 0; i < imus.deviceCount; ++i)
        if (imus.devices[i]->port == port && inRecovery(*imus.devices[i])) return true;
    return false;
}

// A request built by the chip's frame builders, sent through the transport: the command is the
// frame without its start byte and checksum, the address/command byte replaced by the code.
int chipRequest(DeviceRecord* record, const VsdpFrame& frame, uint8_t* reply, int d, double timeout) {
    uint8_t command[VSDP_MAX_FRAME];
    // A 7-byte frame gives n = 5: the code from bytes[1], then bytes[2] to bytes[5]. The frame
    // must have at least 3 bytes, or n - 1 turns negative and becomes a huge copy size.
    const int n = frame.length - 2;
    // The low four bits hold the command code; the address bits are dropped because the record
    // supplies the address.
    command[0] = frame.bytes[1] & 0x0F;
    std::memcpy(command + 1, frame.bytes + 2, static_cast<size_t>(n - 1));
    return devcoreCommand(record, command, n, reply, d, timeout);
}

// One bootloader exchange, sent once to address 0; the status byte, or -1 without an answer.
int bootRequest(const DeviceRecord& device, const VsdpFrame& frame, double timeout) {
    // Working on a copy keeps address 0 out of the real record. The copy is static, so the pointer
    // given to the transport outlives the call, but two exchanges must not overlap.
    static DeviceRecord boot;
    boot = device;
    boot.frame.address = 0;
    uint8_t command[VSDP_MAX_FRAME];
    const int n = frame.length - 2;
    command[0] = frame.bytes[1] & 0x0F;
    std::memcpy(command + 1, frame.bytes + 2, static_cast<size_t>(n - 1));
    DevcoreSwitches& sw = g_devcore.switches;
    // The switch is restored after both transport calls; an early return added in between would
    // leave reporting off for the whole library.
    const int savedReport = sw.report;
    sw.report = 0;
    uint8_t status = 0;
    int result = devcoreSendCommand(&boot, command, n, 1, timeout);
    if (result == 1) result = devcoreWaitReply(&boot, &status);
    sw.report = savedReport;
    // A status byte is 0 to 255, so -1 can't be mistaken for one.
    return result == 1 ? status : -1;
}

// Does one operation on one block and accepts the reply only if its mark and block number fit; the
// block's data then starts at reply[2]. Reads pass a null six, updates and saves pass the block's
// bytes.
int calRequest(DeviceRecord* record, int block, const uint8_t* six, uint8_t op, uint8_t* reply) {
    const int result =
        chipRequest(record, vsdpCalBlock(record->frame.address, static_cast<uint8_t>(block), six, op), reply,
                    kCalReplyBytes, kShortTimeout);
    if (result != 1) return result;
    // The reply names the block it answers for.
    if (reply[0] != VSDP_CAL_REPLY_MARK || reply[1] != static_cast<uint8_t>(block)) {
        devcoreSetError("Wrong cal block reply from %s", record->name);
        return 0;
    }
    return 1;
}

// The firmware file read whole; 0 with the reason. The file is the one the user chose, a link
// followed; a FIFO, a device or a folder is a file that is not found, and nothing waits on it. A
// file larger than any chip's image is refused from its size, before a buffer is taken for it.
int readVsdpFirmware(const char* path, std::unique_ptr<uint8_t[]>& buffer, long long* length) {
    const long long size = osutilFileSize(path);
    if (size <= 0) {
        devcoreSetError("Can't find file %s", path);
        return 0;
    }
    if (size > static_cast<long long>(VSDP_IMAGE_MAX_BYTES)) {
        devcoreSetError("File %s too large", path);
        return 0;
    }
    const long long capacity = size + kFileSlack;
    buffer.reset(new (std::nothrow) uint8_t[static_cast<size_t>(capacity)]);
    if (!buffer) {
        devcoreSetError("Unable to allocate buffer for transfer");
        return 0;
    }
    const size_t n = devcoreReadFirmwareFile(path, buffer.get(), static_cast<size_t>(capacity));
    // The count really read becomes the length, not the size asked for earlier, so a file that
    // shrank in between is not padded with stale buffer bytes.
    if (n == 0) return 0;
    *length = static_cast<long long>(n);
    return 1;
}

int enterBootloader(const DeviceRecord& device) {
    for (int attempt = 0; attempt < kBootAttempts; ++attempt) {
        // The answer to the mode change is ignored; only the mode query that follows decides
        // whether the device has arrived.
        bootRequest(device, vsdpBootSetUpgradeMode(), 0.01);
        if (bootRequest(device, vsdpBootGetMode(), 0.01) == VSDP_BOOT_STATUS_IN_BOOTLOADER) return 1;
    }
    return 0;
}

// A duplex PSEC's record; null with the reason.
DeviceRecord* duplexPsec(DeviceHandle* handle, const char* failure) {
    DeviceRecord* psec = devcoreSlotRecord(handle, DEVCORE_TYPE_PSEC, 0, failure);
    if (psec == nullptr) return nullptr;
    // Any nonzero duplex value passes, including 2, which devcoreSetPsecState skips.
    if (!psec->psec.duplex) {
        devcoreSetError("Duplex operation not supported for %s", psec->name);
        return nullptr;
    }
    return psec;
}

}  // namespace

int devcorePsecGetMemory(DeviceHandle* handle, int address, int count, uint8_t* buffer) {
    DeviceRecord* psec = duplexPsec(handle, "Can't get memory with supplied handle");
    return psec ? devcoreGetMemoryBlock(psec, address, count, buffer) : 0;
}

int devcorePsecSetMemory(DeviceHandle* handle, int address, int count, const uint8_t* data) {
    DeviceRecord* psec = duplexPsec(handle, "Can't set memory with supplied handle");
    return psec ? devcoreSetMemoryBlock(psec, address, count, data) : 0;
}

int devcorePsecSetState(DeviceHandle* handle, int state) {
    DeviceRecord* psec = nullptr;
    devcoreClearError();
    if (handle != nullptr) {
        psec = devcoreSlotRecord(handle, DEVCORE_TYPE_PSEC, 0, "Can't set PSEC state with supplied handle");
        // A bad handle must stop here: passed on, the null record would mean every PSEC.
        if (psec == nullptr) return 0;
    }
    return devcoreSetPsecState(psec, state);
}

int devcoreDisablePsecAcks(StationPort* port) {
    const ClassList& psecs = devcoreClass(CLASS_PSECS);
    DeviceRecord* psec = nullptr;
    for (int i = 0; i < psecs.deviceCount && psec == nullptr; ++i)
        if (psecs.devices[i]->port == port) psec = psecs.devices[i];
    // A port without a PSEC, or one whose acknowledgements are already off, counts as done and
    // nothing is sent.
    if (psec == nullptr || (psec->psecControl & kPsecAcksOff)) return 1;
    const uint8_t control = static_cast<uint8_t>(psec->psecControl | kPsecAcksOff);
    const uint8_t command[3] = {DEVCORE_CMD_SET_REGISTER, kPsecControlRegister, control};
    const int result = devcoreCommand(psec, command, 3, nullptr, 0, kShortTimeout);
    if (result != 1) {
        devcoreSetError("Failed to set control register for %s", psec->name);
        return result;
    }
    // The copy changes only after the device has accepted the write, so a failed attempt is
    // repeated on the next call.
    psec->psecControl = control;
    return 1;
}

int devcoreSetPsecState(DeviceRecord* record, int state) {
    ClassList& psecs = devcoreClass(CLASS_PSECS);
    DeviceSelection selection;
    if (!devcoreSelectDevices(record, &psecs, &selection)) {
        devcoreSetError("Failed to get device list for %s", psecs.name);
        return 0;
    }
    int result = 1;
    for (DeviceRecord* psec : selection) {
        // Skipped PSECs don't count as failures; if all are skipped the result stays 1.
        if (psec->psec.duplex == 2 || portInRecovery(psec->port)) continue;
        // Without polarity all 32 bits are inverted: state 1 becomes 0xFFFFFFFE and goes out low
        // byte first as FE FF FF FF.
        const uint32_t value =
            psec->psec.polarity ? static_cast<uint32_t>(state) : ~static_cast<uint32_t>(state);
        const uint8_t command[5] = {DEVCORE_CMD_PSEC_SET_STATE, static_cast<uint8_t>(value),
                                    static_cast<uint8_t>(value >> 8), static_cast<uint8_t>(value >> 16),
                                    static_cast<uint8_t>(value >> 24)};
        // This comes before the test of psecControl below, because turning the acknowledgements
        // off may change which way the state is sent.
        if (psec->port && psec->port->queued) {
            result = devcoreDisablePsecAcks(psec->port);
            if (result != 1) {
                devcoreSetError("Failed to disable PSEC acks");
                return result;
            }
        }
        // With acknowledgements off no reply will come, so the command is only sent; waiting for
        // an answer would end in a timeout.
        if (psec->psecControl & kPsecAcksOff)
            result = devcoreSendCommand(psec, command, 5, -1, kShortTimeout);
        else
            result = devcoreCommand(psec, command, 5, nullptr, 0, kShortTimeout);
        // The first failure ends the loop, so PSECs later in the selection keep their old state.
        if (result != 1) {
            devcoreSetError("Failed to set PSEC state for %s", psec->name);
            return result;
        }
    }
    return result;
}

int devcoreUnlockVsdp(DeviceRecord* record) {
    if (!devcoreIsTamblin(*record)) {
        devcoreSetError("Unlocking not supported for %s", record->name);
        return 0;
    }
    uint8_t status = 0;
    int result = devcoreGetMemoryBlock(record, VSDP_REG_STATE_FLAGS, 1, &status);
    if (result != 1) {
        devcoreSetError("Error getting status register for %s", record->name);
        return result;
    }
    if (status & VSDP_STATE_FACTORY_UNLOCKED) return 1;
    const DevcoreGuardCodes codes = devcoreGuardCodes();
    // The key goes one byte at a time into consecutive registers, and no reply is awaited.
    for (int i = 0; i < VSDP_UNLOCK_KEY_SIZE; ++i) {
        const uint8_t command[3] = {VSDP_CMD_SET_REGISTER, static_cast<uint8_t>(VSDP_REG_UNLOCK_KEY + i),
                                    codes.unlockKey[i]};
        result = devcoreSendCommand(record, command, 3, -1, kShortTimeout);
        if (result != 1) {
            devcoreSetError("Error unlocking %s", record->name);
            return result;
        }
        // With no replies to pace them, the writes are spaced 1 ms apart.
        timeutilSleep(0.001);
    }
    // The key writes were not acknowledged, so only the state flag read back shows whether the
    // unlock took.
    result = devcoreGetMemoryBlock(record, VSDP_REG_STATE_FLAGS, 1, &status);
    if (result != 1) {
        devcoreSetError("Error verifying unlock for %s", record->name);
        return result;
    }
    if (status & VSDP_STATE_FACTORY_UNLOCKED) return 1;
    devcoreSetError("Failed to unlock %s", record->name);
    return 0;
}

int devcoreVsdpCalBlock(DeviceRecord* record, int start, int count, uint8_t* data, int write) {
    if (count <= 0) {
        devcoreSetError("Illegal cal block size for %s", record->name);
        return 0;
    }
    if (start < 0 || start + count > kCalBytes) {
        if (g_devcore.switches.report) devcoreSetError("Cal block out of range for %s", record->name);
        return 0;
    }
    // Only a Tamblin has factory registers to unlock; the blocks themselves need the access code.
    if (devcoreIsTamblin(*record)) {
        const int unlocked = devcoreUnlockVsdp(record);
        if (unlocked != 1) {
            devcoreSetError("Error unlocking %s", record->name);
            return unlocked;
        }
    }
    const bool report = g_devcore.switches.report != 0;
    // Start 10 and count 10 with six-byte blocks give block 1, position 4. The chunks are then 2
    // bytes from block 1, 6 from block 2 and 2 from block 3; after the first, position is 0.
    int block = start / VSDP_CAL_BLOCK_SIZE;
    int position = start % VSDP_CAL_BLOCK_SIZE;
    uint8_t six[VSDP_CAL_BLOCK_SIZE] = {};
    uint8_t reply[kCalReplyBytes] = {};
    for (int done = 0;;) {
        const int chunk = std::min(count - done, VSDP_CAL_BLOCK_SIZE - position);
        int result;
        if (write) {
            // An update replaces a whole block, so a partly covered one is read first to keep the
            // neighbouring bytes. A full block needs no read.
            if (chunk < VSDP_CAL_BLOCK_SIZE) {
                result = calRequest(record, block, nullptr, VSDP_CAL_OP_READ, reply);
                if (result != 1) {
                    if (report) devcoreSetError("Failed to read cal block at %d for %s", done, record->name);
                    return result;
                }
                std::memcpy(six, reply + 2, VSDP_CAL_BLOCK_SIZE);
            }
            std::memcpy(six + position, data + done, static_cast<size_t>(chunk));
            result = calRequest(record, block, six, VSDP_CAL_OP_UPDATE, reply);
        } else {
            result = calRequest(record, block, nullptr, VSDP_CAL_OP_READ, reply);
            if (result == 1) std::memcpy(data + done, reply + 2 + position, static_cast<size_t>(chunk));
        }
        if (result != 1) {
            if (report)
                devcoreSetError("Failed to %cet cal block at %d for %s", write ? 's' : 'g', done,
                                record->name);
            return result;
        }
        done += chunk;
        if (done >= count) break;
        position = 0;
        ++block;
    }
    if (!write) return 1;
    // One save follows the last update and carries that block's number and bytes. A failed update
    // returns earlier, so no save is sent after it.
    const int result = calRequest(record, block, six, VSDP_CAL_OP_SAVE, reply);
    if (result != 1) devcoreSetError("Failed to save cal block for %s", record->name);
    return result;
}

int devcoreVsdpReprogram(DeviceHandle* handle, const char* path) {
    DeviceRecord* device = devcoreSlotRecord(handle, DEVCORE_TYPE_VSDP, DEVCORE_TYPE_TAMBLIN,
                                             "Can't reprogam VSDP device with supplied handle");
    if (device == nullptr) return 0;
    std::unique_ptr<uint8_t[]> image;
    long long length = 0;
    // The file is read and checked for size before the device is touched, so a bad path leaves it
    // out of the bootloader.
    if (!readVsdpFirmware(path, image, &length)) return 0;
    if (!enterBootloader(*device)) {
        devcoreSetError("Unable to set FW upgrade mode for %s", device->name);
        return 0;
    }
    const size_t size = static_cast<size_t>(length);
    const size_t packets = vsdpImageBlockCount(size);
    for (size_t i = 0; i < packets; ++i) {
        const VsdpProgramBlock block = vsdpImageBlock(image.get(), size, i * VSDP_BOOT_BLOCK_SIZE);
        // Packets go strictly in order, each confirmed before the next; a missing answer is -1 and
        // fails the comparison as a wrong status does.
        if (bootRequest(*device, vsdpBootWriteProgram(block.data()), 0.5) != VSDP_BOOT_STATUS_WRITTEN) {
            devcoreSetError("Failed to send firmware packet %d", static_cast<int>(i));
            return 0;
        }
    }
    // The reset is sent only once the device has confirmed the CRC of the written image.
    if (bootRequest(*device, vsdpBootCheckCrc(), 1.0) != VSDP_BOOT_STATUS_CRC_RIGHT) {
        devcoreSetError("Error checking FW CRC for %s", device->name);
        return 0;
    }
    if (bootRequest(*device, vsdpBootReset(), 0.2) != VSDP_BOOT_STATUS_RESET) {
        devcoreSetError("Error resetting %s", device->name);
        return 0;
    }
    return 1;
}
