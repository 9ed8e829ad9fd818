// Non-volatile memory blocks: the getNvram and setNvram slots and the block functions behind
// them, which split a transfer into the small pieces the devices accept.
#include <cstdint>

#include "devlib/devcore/chip/chip.h"
#include "devlib/devcore/core/core.h"
#include "devlib/devcore/detect/detect.h"
#include "devlib/devcore/transport/commands.h"
#include "devlib/devcore/transport/transport.h"
#include "devlib/timeutil.h"
#include "devlib/vsdp/vsdp.h"

namespace {

// Moves NVRAM in pieces of at most four bytes, each sent as a command holding a 16-bit address,
// low byte first, and the piece's length. The slots resolve a handle to its record and adjust the
// address, then use either the VSDP calibration blocks or the range check and piece loops. A write
// enables the device anew for each attempt and ends with a save where the device needs one. The
// report and retry switches in g_devcore are shared, so code that changes them sets them again
// before returning.
constexpr int kPiece = 4;
constexpr int kWritePage = 8;  // a write piece never crosses this boundary
constexpr double kPieceTimeout = 0.05;
constexpr double kLinkedPause = 0.004;
constexpr double kCameraSaveTimeout = 3.0;
constexpr double kVsdpSaveTimeout = 1.0;
constexpr int kLcdReadingAbove = 40;
constexpr int kDirectAttempts = 3;
constexpr int kLinkedAttempts = 30;
constexpr uint8_t kCameraNvramEnable = 0x02;
constexpr uint8_t kImuNvramEnable = 0x10;

// The end is exclusive: with an nvramSize of 128, address 124 with count 4 passes and address 125
// with count 4 fails. The size error is recorded in any case, the range error only while reporting
// is on.
bool blockOk(const DeviceRecord& r, int address, int count) {
    if (count <= 0) {
        devcoreSetError("Illegal NVRAM block size");
        return false;
    }
    if (address < 0 || address + count > r.nvramSize) {
        if (g_devcore.switches.report) devcoreSetError("NVRAM block out of range for %s", r.name);
        return false;
    }
    return true;
}

// Ten bytes go as pieces of 4, 4 and 2. The first failed piece ends the read with its own result,
// and the bytes of the earlier pieces stay in the buffer. The range is not checked here.
int readPieces(uint8_t* buffer, DeviceRecord* record, int address, int count) {
    for (int done = 0; done < count;) {
        const int n = count - done < kPiece ? count - done : kPiece;
        const int at = address + done;
        const uint8_t command[4] = {DEVCORE_CMD_READ_NVRAM, static_cast<uint8_t>(at & 0xFF),
                                    static_cast<uint8_t>((at >> 8) & 0xFF), static_cast<uint8_t>(n)};
        const int result = devcoreCommand(record, command, 4, buffer + done, n, kPieceTimeout);
        // The pause comes before the result is looked at, so a linked device gets it after a
        // failed piece too.
        if (devcoreIsLinked(*record)) timeutilSleep(kLinkedPause);
        if (result != 1) {
            if (g_devcore.switches.report)
                devcoreSetError("Failed to get NVRAM block at %d for %s", at, record->name);
            return result;
        }
        done += n;
    }
    return 1;
}

// Register 4 with the NVRAM write enable of IMUs, Corrin trackers and cameras.
int enableNvramWrite(DeviceRecord* record) {
    uint8_t control;
    switch (record->frame.type) {
        case DEVCORE_TYPE_IMU:
        case DEVCORE_TYPE_CORRIN:
            // The enable bit is added to the control value kept in the record, so the register's
            // other bits keep their setting. The record itself is not changed.
            control = record->acq.control | kImuNvramEnable;
            break;
        case DEVCORE_TYPE_CAMERA:
            control = record->cameraControl | kCameraNvramEnable;
            break;
        default:
            // Other types need no enable; answering 1 lets the write go straight on.
            return 1;
    }
    const int result = devcoreSetMemoryBlock(record, 4, 1, &control);
    if (result != 1) devcoreSetError("Failed to enable %s for NVRAM write", record->name);
    return result;
}

// The caller must keep n within kPiece, the room left in the command, and the piece within one
// write page.
int writePiece(const uint8_t* data, DeviceRecord* record, int at, int n) {
    uint8_t command[4 + kPiece] = {DEVCORE_CMD_WRITE_NVRAM, static_cast<uint8_t>(at & 0xFF),
                                   static_cast<uint8_t>((at >> 8) & 0xFF), static_cast<uint8_t>(n)};
    for (int i = 0; i < n; ++i) command[4 + i] = data[i];
    DevcoreSwitches& sw = g_devcore.switches;
    const int savedReport = sw.report;
    const int attempts = devcoreIsLinked(*record) ? kLinkedAttempts : kDirectAttempts;
    int result = 0;
    for (int attempt = 1; attempt <= attempts; ++attempt) {
        // This loop does the repeating itself. Both switches are set for each attempt, and only
        // the last one may report, provided the caller had reporting on.
        sw.retry = 0;
        sw.report = attempt == attempts ? savedReport : 0;
        // The write command goes out only after a successful enable, and a repeat starts with the
        // enable again.
        result = enableNvramWrite(record);
        if (result == 1) result = devcoreCommand(record, command, 4 + n, nullptr, 0, kPieceTimeout);
        if (devcoreIsLinked(*record)) timeutilSleep(kLinkedPause);
        if (result == 1) break;
    }
    // On leaving, retry is 1 whatever it was before, while report returns to the caller's value.
    sw.retry = 1;
    sw.report = savedReport;
    if (result != 1) devcoreSetError("Failed to set NVRAM block at %d for %s", at, record->name);
    return result;
}

// Makes the written block last: cameras and VSDP devices save it.
int terminateWrite(DeviceRecord* record) {
    // Stays 1 for a device that needs no save, so its write succeeds without a further command.
    int result = 1;
    if (devcoreIsCamera(*record)) {
        const uint8_t save[1] = {DEVCORE_CMD_CAMERA_SAVE_NVRAM};
        result = devcoreCommand(record, save, 1, nullptr, 0, kCameraSaveTimeout);
    } else if (devcoreIsVsdp(*record)) {
        // Count 1 and data 0 at the store address: the chip stores what was written.
        const uint8_t save[5] = {VSDP_CMD_WRITE_NVRAM, VSDP_NVRAM_STORE_ADDRESS & 0xFF,
                                 VSDP_NVRAM_STORE_ADDRESS >> 8, 1, 0};
        result = devcoreCommand(record, save, 5, nullptr, 0, kVsdpSaveTimeout);
    }
    if (result != 1) devcoreSetError("Failed to terminate NVRAM block for %s", record->name);
    return result;
}

// The record of a slot's handle and the address its NVRAM is reached at; cal: a VSDP handle,
// whose NVRAM is the chip's calibration blocks.
DeviceRecord* slotRecord(DeviceHandle* handle, int* address, bool* cal, const char* failure) {
    *cal = false;
    DeviceRecord* record = devcoreSlotRecord(handle, 0, 0, failure);
    if (record == nullptr) return nullptr;
    // The offset depends on both record and handle. On a record that is not VSDP, a station handle
    // is moved up by it; on a VSDP record, a station handle keeps its address and other handles
    // that are not VSDP are moved up.
    const int classType = handle->classType;
    if (!devcoreIsVsdp(*record)) {
        if (classType == DEVCORE_TYPE_STATION) *address += DEVCORE_STATION_NVRAM_OFFSET;
    } else if (devcoreIsVsdpType(classType)) {
        *cal = true;
    } else if (classType != DEVCORE_TYPE_STATION) {
        *address += DEVCORE_STATION_NVRAM_OFFSET;
    }
    return record;
}

}  // namespace

int devcoreReadNvramBlock(DeviceRecord* record, int address, int count, uint8_t* buffer) {
    if (!blockOk(*record, address, count)) return 0;
    return readPieces(buffer, record, address, count);
}

// Skips the check against nvramSize, so a byte can be tried whatever size the record holds. A
// failure sets no text from the piece loop.
int devcoreProbeNvramByte(DeviceRecord* record, int address, uint8_t* value) {
    DevcoreSwitches& sw = g_devcore.switches;
    const int savedReport = sw.report;
    sw.report = 0;
    const int result = readPieces(value, record, address, 1);
    sw.report = savedReport;
    return result;
}

// Pieces end at each multiple of 8: ten bytes at address 6 go as 2 at 6, 4 at 8 and 4 at 12. A
// failed piece returns at once, without the save that follows a complete block.
int devcoreWriteNvramBlock(DeviceRecord* record, int address, int count, const uint8_t* data) {
    if (!blockOk(*record, address, count)) return 0;
    for (int done = 0; done < count;) {
        const int at = address + done;
        int n = kWritePage - at % kWritePage;
        if (n > kPiece) n = kPiece;
        if (n > count - done) n = count - done;
        const int result = writePiece(data + done, record, at, n);
        if (result != 1) return result;
        done += n;
    }
    return terminateWrite(record);
}

int devcoreGetNvram(DeviceHandle* handle, int address, int count, uint8_t* buffer) {
    bool cal = false;
    DeviceRecord* record = slotRecord(handle, &address, &cal, "Can't get NVRAM with supplied handle");
    if (record == nullptr) return 0;
    // Calibration blocks leave here, before the NVRAM range check and the LCD mark.
    if (cal) return devcoreOneOrZero(devcoreVsdpCalBlock(record, address, count, buffer, 0));
    const bool marked = count > kLcdReadingAbove && record->port;
    if (marked) devcoreLcdMarkPort(record->port->index, 1);
    const int result = devcoreReadNvramBlock(record, address, count, buffer);
    // Cleared before the result is tested, so a failed read does not leave the port marked.
    if (marked) devcoreLcdMarkPort(record->port->index, 0);
    if (result == 1 && !devcoreIsVsdp(*record)) {
        // One more byte past the block, read quietly and not used.
        DevcoreSwitches& sw = g_devcore.switches;
        const int savedReport = sw.report;
        sw.report = 0;
        uint8_t extra = 0;
        // With address 0 and count 16 this asks for byte 24. Near the end of the NVRAM the range
        // check refuses it, silently since reporting is off, and the answer to the caller stays
        // that of the real block.
        devcoreReadNvramBlock(record, address + count + 8, 1, &extra);
        sw.report = savedReport;
        devcoreClearError();
    }
    // The slot answers 1 or 0: a block lost to a time-out is a failure like any other.
    return devcoreOneOrZero(result);
}

int devcoreSetNvram(DeviceHandle* handle, int address, int count, const uint8_t* data) {
    bool cal = false;
    DeviceRecord* record = slotRecord(handle, &address, &cal, "Can't set NVRAM with supplied handle");
    if (record == nullptr) return 0;
    // One calibration function serves both directions, hence the cast; the last argument, 1 here
    // and 0 in the read, selects writing.
    const int result = cal ? devcoreVsdpCalBlock(record, address, count, const_cast<uint8_t*>(data), 1)
                           : devcoreWriteNvramBlock(record, address, count, data);
    return devcoreOneOrZero(result);
}
