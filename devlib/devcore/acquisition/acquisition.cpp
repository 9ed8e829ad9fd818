// The read slots of IMUs, URMs and joysticks, and the synchronous cycle the application waits on.
#include <cstring>

#include "devlib/devcore/acquisition/acquisition.h"
#include "devlib/devcore/core/core.h"
#include "devlib/devcore/transport/commands.h"
#include "devlib/devcore/transport/transport.h"
#include "devlib/devutil.h"
#include "devlib/serutil.h"
#include "devlib/timeutil.h"
#include "devlib/vsdp/vsdp.h"

namespace {

// Bounds the single-byte polls of readItems; the register accesses of readButtonBoard do not use
// it.
constexpr double kJoystickTimeout = 0.05;
// How long a slot must have been idle before refreshJoystick sends a read of its own. Below that,
// the joystick bytes left by the last reading are reported as they are.
constexpr double kSlotQuiet = 1.0;
// The custom packet's second item byte: its bit 1 is field bit 9, the board's joystick bytes.
constexpr int kButtonFieldsRegister = VSDP_REG_CUSTOM_PACKET + 1;
constexpr uint8_t kButtonFieldsBit = 0x02;

// Polls the device with a one-byte command whose reply must be map.totalBytes long, then has
// devcoreCopyReplyItems spread the reply over the record. Every failure of the command is folded
// into 0, so callers see just 1 or 0. The map's total must fit in DEVCORE_BUFFER_SIZE.
int readItems(DeviceRecord* r, uint8_t code, DevcoreMapKind kind) {
    uint8_t data[DEVCORE_BUFFER_SIZE];
    const DataItemMap& map = devcoreMap(r, kind);
    if (devcoreCommand(r, &code, 1, data, map.totalBytes, kJoystickTimeout) != 1) {
        devcoreSetError("Failed to read joystick from %s", r->name);
        return 0;
    }
    if (!devcoreCopyReplyItems(r, map, data, map.totalBytes)) {
        devcoreSetError("Error copying joystick data from %s", r->name);
        return 0;
    }
    return 1;
}

// Hands back the failing result of the memory access unchanged, so it can be something other than
// 0; devcoreJoystickRead therefore compares with 1.
int readButtonBoard(DeviceRecord* r) {
    if (r->port->queued) return 1;  // the bytes come with the pushed packets
    // Comes before the memory transfers, whose replies would otherwise share the port with pushed
    // packets.
    devcoreCancelPush(r->port, 0);
    uint8_t config = 0;
    int result = devcoreGetMemoryBlock(r, kButtonFieldsRegister, 1, &config);
    if (result != 1) {
        devcoreSetError("Error checking button board packet configuration for %s", r->name);
        return result;
    }
    // Written only when the bit is missing, and the other bits are kept: 0x05 becomes 0x07, while
    // 0x07 costs no write.
    if (!(config & kButtonFieldsBit)) {
        config |= kButtonFieldsBit;
        result = devcoreSetMemoryBlock(r, kButtonFieldsRegister, 1, &config);
        if (result != 1) {
            devcoreSetError("Error setting board packet configuration for %s", r->name);
            return result;
        }
        // Recorded only after the board accepted the write, so a failed write leaves the old
        // value.
        r->acqExtras.buttonBoardConfig = config;
    }
    uint8_t values[3] = {};
    result = devcoreGetMemoryBlock(r, 163, 3, values);
    if (result != 1) {
        devcoreSetError("Error reading joystick data from %s", r->name);
        return result;
    }
    // Just these three bytes are refreshed; joystickBytes.aux keeps what was there before.
    r->joystickBytes.buttons = values[0];
    r->joystickBytes.axis1 = values[1];
    r->joystickBytes.axis2 = values[2];
    return 1;
}

// Brings the record's joystick bytes up to date; 1 or the failure.
int refreshJoystick(DeviceRecord* r) {
    const double now = timeutilNow();
    if (devcoreIsCorrin(*r)) {
        // A poll goes out only in mode 0, with no reply awaited on the port and slot 1 quiet.
        // During regular reading the bytes already in the record are used, so this read does not
        // disturb one in progress.
        if (r->modeWord == 0 && !r->port->replyPending && now - r->slots[1].time > kSlotQuiet)
            return readItems(r, DEVCORE_CMD_CORRIN_READ_URM, MAP_URM);
        // The copy is a side effect of the condition and runs only for a complete reply. Success
        // leaves the state alone; failure marks the reply as a decode error, so the next call does
        // not try the same bytes again.
        if (r->modeWord == 3 && r->pushed[1].state == READ_COMPLETE &&
            !devcoreCopyReplyItems(r, r->urmMap, r->pushed[1].data, r->urmMap.totalBytes)) {
            devcoreSetError("Error copying data for %s", r->name);
            r->pushed[1].state = READ_DECODE_ERROR;
            return 0;
        }
        return 1;
    }
    if (devcoreIsPlainImu(*r)) {
        // Same rule as for a Corrin, but timed on slot 0 and read through the IMU map.
        if (r->modeWord == 0 && !r->port->replyPending && now - r->slots[0].time > kSlotQuiet)
            return readItems(r, DEVCORE_CMD_READ_IMU, MAP_IMU);
        return 1;
    }
    if (devcoreIsTamblin(*r)) return readButtonBoard(r);
    return 1;
}

}  // namespace

// A null handle leaves the record null, which selects the whole class; a handle that does not
// resolve ends the call before anything is read.
int devcoreImuRead(DeviceHandle* handle, ImuData** data) {
    devcoreClearError();
    DeviceRecord* record = nullptr;
    if (handle) {
        record = devcoreSlotRecord(handle, DEVCORE_TYPE_IMU, 0, "Can't read IMU with supplied handle");
        if (record == nullptr) return 0;
    }
    return devcoreReadImus(record, data);
}

int devcoreImuCycleComplete() {
    // Answers 0 only while a read is pending and the cycle index is nonzero; a pending read at
    // index 0 counts as complete.
    return devcoreClass(CLASS_IMUS).readPending && g_devcore.acquisition.syncCycleIndex != 0 ? 0 : 1;
}

int devcoreUrmRead(DeviceHandle* handle, UrmData** data) {
    devcoreClearError();
    DeviceRecord* record = nullptr;
    int subUnit = 0;
    if (handle) {
        record = devcoreSlotRecord(handle, DEVCORE_TYPE_URM, DEVCORE_TYPE_SURM,
                                   "Can't read URM with supplied handle");
        if (record == nullptr) return 0;
        // Stays 0 for the whole class; for one handle it picks the channel that
        // devcoreDecodeUrmSample reports.
        subUnit = handle->subUnit;
    }
    return devcoreReadUrms(record, subUnit, data);
}

// Entries of data follow the order of the selection, and a skipped device leaves its entry
// untouched. The first failure ends the loop, with earlier entries already filled.
int devcoreJoystickRead(DeviceHandle* handle, JoystickData** data) {
    devcoreClearError();
    ClassList& joysticks = devcoreClass(CLASS_JOYSTICKS);
    if (handle &&
        !devcoreSlotRecord(handle, DEVCORE_TYPE_JOYSTICK, 0, "Can't read joystick with supplied handle"))
        return 0;
    HandleSelection selection;
    if (!devcoreSelectHandles(handle, &joysticks, &selection)) {
        devcoreSetError("Failed to get device list for %s", joysticks.name);
        return 0;
    }
    for (int i = 0; i < selection.count; ++i) {
        DeviceRecord* r = selection.at(i)->record;
        JoystickData* out = data ? data[i] : nullptr;
        if (r == nullptr || (r->joystick.inputWord == 0 && r->joystick.auxWord == 0)) continue;
        // These stations have no joystick bytes: the button is the port's CTS line, inverted, so
        // CTS 1 gives buttons 0 and CTS 0 gives 1.
        if (r->stationType == 60 || r->stationType == 61) {
            int cts = 0;
            if (!serutilGetCts(r->port->index, &cts)) {
                devcoreSetError("Failed to get CTS for %s (%s)", r->name, devcoreSerialError());
                return 0;
            }
            if (out) {
                std::memset(out, 0, sizeof *out);
                out->buttons = cts ? 0 : 1;
            }
            continue;
        }
        // The read answers 1 or 0: a button board that timed out has failed.
        if (refreshJoystick(r) != 1) return 0;
        // Tested after the refresh, so a call without output records still updates the device's
        // bytes.
        if (out == nullptr) continue;
        const JoystickBytes& b = r->joystickBytes;
        out->buttons = b.buttons;
        out->axis1 = b.axis1;
        out->axis2 = b.axis2;
        std::memcpy(out->aux, b.aux, sizeof out->aux);
        const JoystickInfo& info = r->joystick;
        // Scaling works on the caller's copy, so the record keeps the unscaled bytes and a
        // repeated read does not scale them twice. Each axis has its own bit: an inputWord of
        // 0x100 scales axis1 alone.
        if (info.inputWord & 0x100)
            out->axis1 =
                static_cast<uint16_t>(devutilScaleAxis(out->axis1, info.axisGain, info.axisDeadBand));
        if (info.inputWord & 0x200)
            out->axis2 =
                static_cast<uint16_t>(devutilScaleAxis(out->axis2, info.axisGain, info.axisDeadBand));
    }
    return 1;
}
