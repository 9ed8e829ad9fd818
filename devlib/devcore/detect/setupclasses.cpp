// The class set-ups: what each class keeps from the descriptor's items (or its defaults), and the
// registers that make the device deliver what the core expects.
#include <cstddef>
#include <cstring>

#include "devlib/devcore/acquisition/acquisition.h"
#include "devlib/devcore/camera/camera.h"
#include "devlib/devcore/chip/chip.h"
#include "devlib/devcore/core/core.h"
#include "devlib/devcore/detect/detect.h"
#include "devlib/devcore/radio/radio.h"
#include "devlib/devcore/transport/transport.h"
#include "devlib/vsdp/vsdp.h"

namespace {

// Fills the class-specific parts of a DeviceRecord and sets the device's registers to match.
// devcoreApplyDescriptorInfo picks a helper by device type; the helper parses one or more sections
// at the shared cursor and passes them to the set-up functions, which use defaults when their info
// pointer is null. The two kinds of failure travel apart: helpers return false when parsing fails
// and leave a value other than 1 in setupResult when a set-up fails. Set-ups also add handles and
// flags to the global class lists, where those of several devices accumulate.
constexpr double kTemperatureOffset = -287.4999694824219;
constexpr double kTemperatureScale = 0.009521484375;
// Without a descriptor an IMU counts its ticks and read periods in these units (seconds): those
// the family's descriptors give, so every pushed period of the core (1/180 s to 0.01 s) fits the
// read-period register's byte.
constexpr double kDefaultTickPeriod = 1e-7;
// With this unit 1/180 s is about 56 counts and 0.01 s is 100, both below 255.
constexpr double kDefaultReadPeriodUnit = 1e-4;
constexpr uint16_t kTimeStampItem = 542;
constexpr uint8_t kTimeStampBit = 0x40;
constexpr uint8_t kTemperatureBit = 0x20;
constexpr uint8_t kCrcControl = 0x02;
constexpr uint8_t kRadioControl = 0x04;
constexpr int kJoystickWord = 6;

// The list whose flags carry the record's class flags: the Corrin trackers' or the IMUs'.
ClassList& flagList(const DeviceRecord& r) {
    return devcoreClass(devcoreIsCorrin(r) ? CLASS_CORRIN : CLASS_IMUS);
}

// The result is 1 on success; callers compare with 1 because other values are failures.
int writeRegister(DeviceRecord* r, int reg, uint8_t value, const char* failure) {
    return devcoreWriteRegisters(r, reg, 1, &value, failure);
}

int readRegister(DeviceRecord* r, int reg, uint8_t* value, const char* failure) {
    return devcoreReadRegisters(r, reg, 1, value, failure);
}

// The requested reply items; a Corrin tracker always asks for its time stamp.
bool storeRequestedItems(DeviceRecord* r, const uint16_t* items, int count) {
    // The clamp comes before the copy and the search, so a time stamp item beyond the limit is not
    // seen as present.
    if (count > DEVCORE_MAP_ITEMS) count = DEVCORE_MAP_ITEMS;
    std::memcpy(r->requestedItems, items, static_cast<size_t>(count) * sizeof items[0]);
    r->requestedItemCount = count;
    if (!devcoreIsCorrin(*r)) return true;
    for (int i = 0; i < count; ++i)
        if (items[i] == kTimeStampItem) return true;
    // A full list has no room for the extra item, so the set-up fails here rather than write past
    // the array.
    if (count == DEVCORE_MAP_ITEMS) {
        devcoreSetError("Too many map items for %s", r->name);
        return false;
    }
    r->requestedItems[r->requestedItemCount++] = kTimeStampItem;
    return true;
}

// The camera's five reply values at their offsets.
void defaultCameraMap(DeviceRecord* r) {
    // Builds above 101 send the second and third values in three bytes: offsets 0, 2, 5, 8, 10 and
    // 12 bytes in total. Older builds use two bytes throughout: offsets 0, 2, 4, 6, 8 and 10 in
    // total.
    static const uint16_t kIds[5] = {609, 866, 867, 612, 613};
    static const uint8_t kWideSizes[5] = {2, 3, 3, 2, 2};
    DataItemMap& map = r->cameraMap;
    map = DataItemMap{};
    const bool wide = r->build > 101;
    int offset = 0;
    for (int i = 0; i < 5; ++i) {
        DataItemEntry& e = map.entries[i];
        e.size = wide ? kWideSizes[i] : 2;
        e.id = kIds[i];
        // Each value lands in its own int of cameraReply, so the place advances by sizeof(int)
        // whatever the size in the reply.
        e.place = static_cast<uint16_t>(offsetof(DeviceRecord, cameraReply) + i * sizeof(int));
        e.placeWidth = sizeof(int);
        e.offset = static_cast<uint16_t>(offset);
        offset += e.size;
    }
    map.count = 5;
    map.totalBytes = offset;
}

void cameraImageSize(CameraInfo& c, bool small) {
    c.pixels1 = small ? 640 : 1280;
    c.pixels2 = small ? 480 : 1024;
}

// Parses the section at the cursor for the device type into info, with its map.
bool parseSection(DescriptorCursor* cursor, int type, int attachment, void* info, uint16_t* map,
                  int* mapCount) {
    // A successful parse moves the caller's cursor past the section, which is why helpers save its
    // start first when they need the section twice.
    return dscParse(&cursor->at, cursor->end, type, attachment, info, map, mapCount) == 1;
}

// The joystick items of the section that starts at sectionStart.
bool parseJoystick(const uint8_t* sectionStart, const DescriptorCursor* cursor, int attachment,
                   JoystickInfo* joystick) {
    // Joystick items sit inside another device's section. Reading them through a second cursor
    // leaves the caller's cursor where the next section begins.
    DescriptorCursor again{sectionStart, cursor->end};
    *joystick = JoystickInfo{};
    return parseSection(&again, DEVCORE_TYPE_JOYSTICK, attachment, joystick, nullptr, nullptr);
}

ImuInfo imuDefaults() {
    ImuInfo info{};
    info.temperatureOffset = kTemperatureOffset;
    info.temperatureScale = kTemperatureScale;
    return info;
}

// The device-info sections of one device; false on a parse failure (status 4).
bool applyImu(DeviceRecord* r, DescriptorCursor* cursor, int attachment, int* setupResult) {
    // Values the descriptor does not give keep these defaults, since parsing writes into an
    // already filled structure.
    ImuInfo imu = imuDefaults();
    uint16_t items[DSC_MAP_MAX];
    int count = 0;
    const uint8_t* section = cursor->at;
    if (!parseSection(cursor, DEVCORE_TYPE_IMU, attachment, &imu, items, &count)) return false;
    *setupResult = devcoreSetupImu(r, &imu, count > 0 ? items : nullptr, count);
    // True here means the parsing went well; the failed set-up is reported through setupResult.
    if (*setupResult != 1) return true;
    if (devcoreIsCorrin(*r)) {
        // Such a station has no sub-unit sections to read, so parsing one would consume data that
        // belongs to the next device.
        if (devcoreIsUrmlessStationType(r->stationType)) return true;
        UrmInfo urm{};
        uint16_t urmItems[DSC_MAP_MAX];
        int urmCount = 0;
        // A Corrin tracker's joystick items are taken from the section of the first sub-unit, not
        // from the IMU section as for other IMUs.
        const uint8_t* urmSection = cursor->at;
        if (!parseSection(cursor, DEVCORE_TYPE_SURM, attachment, &urm, urmItems, &urmCount)) return false;
        *setupResult = devcoreSetupUrm(r, urm.subUnit, &urm, urmItems, urmCount);
        if (*setupResult != 1) return true;
        JoystickInfo joystick{};
        DescriptorCursor joystickCursor = *cursor;
        if (!parseJoystick(urmSection, &joystickCursor, attachment, &joystick)) return false;
        *setupResult = devcoreSetupJoystick(r, &joystick);
        if (*setupResult != 1) return true;
        UrmInfo second{};
        urmCount = 0;
        if (!parseSection(cursor, DEVCORE_TYPE_SURM, attachment, &second, urmItems, &urmCount)) return false;
        *setupResult = devcoreSetupUrm(r, second.subUnit, &second, urmItems, urmCount);
        if (*setupResult != 1) return true;
        // The class entry and the handles are added after both sub-units are set up, so a failure
        // above leaves no URM handles for this record.
        devcoreAddToClass(&devcoreClass(CLASS_URMS), r);
        devcoreAddHandle(&devcoreClass(CLASS_URMS), nullptr, r, DEVCORE_TYPE_SURM, 1, 0);
        devcoreAddHandle(&devcoreClass(CLASS_URMS), nullptr, r, DEVCORE_TYPE_SURM, 2, 0);
        devcoreClass(CLASS_CORRIN).flags |= DEVCORE_CORRIN_URM_PARTS;
        return true;
    }
    JoystickInfo joystick{};
    if (!parseJoystick(section, cursor, attachment, &joystick)) return false;
    *setupResult = devcoreSetupJoystick(r, &joystick);
    return true;
}

bool applyTransmitter(DeviceRecord* r, DescriptorCursor* cursor, int attachment, int* setupResult) {
    uint16_t items[DSC_MAP_MAX];
    int count = 0;
    // A transmitter has no info structure to fill; its section yields map items alone, and an
    // empty list counts as success.
    if (!parseSection(cursor, DEVCORE_TYPE_TRANSMITTER, attachment, nullptr, items, &count)) return false;
    *setupResult = count > 0 ? devcoreSetupMap(r, MAP_LINK, items, count) : 1;
    ClassList& links = devcoreClass(CLASS_LINKS);
    // Link handles that already point to this transmitter are filled again, so they reflect the
    // state after its section was applied.
    for (int i = 0; i < links.handleCount; ++i)
        if (links.handles[i].transmitter == r) devcoreFillLinkInfo(&links.handles[i]);
    return true;
}

bool applyCamera(DeviceRecord* r, DescriptorCursor* cursor, int attachment, int* setupResult) {
    CameraInfo camera{};
    // The size is preset by build before parsing, so a descriptor without image dimensions still
    // leaves usable ones.
    cameraImageSize(camera, r->build < 100);
    uint16_t items[DSC_MAP_MAX];
    int count = 0;
    if (!parseSection(cursor, DEVCORE_TYPE_CAMERA, attachment, &camera, items, &count)) return false;
    *setupResult = devcoreSetupCamera(r, &camera, count > 0 ? items : nullptr, count);
    return true;
}

bool applyPsec(DeviceRecord* r, DescriptorCursor* cursor, int attachment, int* setupResult) {
    PsecInfo psec{};
    if (!parseSection(cursor, DEVCORE_TYPE_PSEC, attachment, &psec, nullptr, nullptr)) return false;
    *setupResult = devcoreSetupPsec(r, &psec);
    return true;
}

bool applyVsdp(DeviceRecord* r, DescriptorCursor* cursor, int attachment, int* setupResult) {
    VsdpInfo vsdp{};
    const uint8_t* section = cursor->at;
    // VSDP and Tamblin share this path, so the section is parsed under the record's actual type.
    if (!parseSection(cursor, r->frame.type, attachment, &vsdp, nullptr, nullptr)) return false;
    *setupResult = devcoreSetupVsdp(r, &vsdp);
    if (*setupResult != 1) return true;
    JoystickInfo joystick{};
    if (!parseJoystick(section, cursor, attachment, &joystick)) return false;
    *setupResult = devcoreSetupJoystick(r, &joystick);
    return true;
}

}  // namespace

int devcoreApplyDescriptorInfo(DeviceRecord* record, DescriptorCursor* cursor, int* status) {
    // The same descriptor may hold different sections for a radio-linked and a direct device; the
    // attachment tells the parser which to take.
    const int attachment = devcoreIsLinked(*record) ? DSC_RADIO_LINKED : DSC_DIRECT;
    int setupResult = 1;
    bool parsed = false;
    switch (record->frame.type) {
        case DEVCORE_TYPE_IMU:
        case DEVCORE_TYPE_CORRIN:
            parsed = applyImu(record, cursor, attachment, &setupResult);
            break;
        case DEVCORE_TYPE_TRANSMITTER:
            parsed = applyTransmitter(record, cursor, attachment, &setupResult);
            break;
        case DEVCORE_TYPE_CAMERA:
            parsed = applyCamera(record, cursor, attachment, &setupResult);
            break;
        case DEVCORE_TYPE_PSEC:
            parsed = applyPsec(record, cursor, attachment, &setupResult);
            break;
        case DEVCORE_TYPE_VSDP:
        case DEVCORE_TYPE_TAMBLIN:
            parsed = applyVsdp(record, cursor, attachment, &setupResult);
            break;
        // A type without a helper leaves parsed false and so ends as a bad descriptor.
        default:
            break;
    }
    if (!parsed) {
        *status = STATION_BAD_DESCRIPTOR;
        return 0;
    }
    if (setupResult != 1) {
        *status = STATION_SETUP_FAILED;
        return 0;
    }
    // Marks the record so that devcoreSetupUndescribed does not replace the descriptor's values
    // with defaults. On success status is left untouched.
    record->setUp = 1;
    return 1;
}

// Resets the timing, takes info or defaults, settles the channel mask, builds the reply map from
// it and then writes the registers. The order matters: the map and register 9 must agree on the
// final mask, or replies would be read at the wrong offsets. The station number and type must
// already be in the record.
int devcoreSetupImu(DeviceRecord* record, const ImuInfo* info, const uint16_t* items, int count) {
    DeviceRecord* r = record;
    r->timing = SampleTiming{};
    r->timing.firstSample = 1;
    r->push.samplesSinceStart = 0;
    r->acq.requestedMode = 0;
    if (info) {
        r->imu = *info;
    } else {
        r->imu = imuDefaults();
        r->imu.tickPeriod = kDefaultTickPeriod;
        r->imu.readPeriodUnit = kDefaultReadPeriodUnit;
    }
    r->imu.header = r->info;
    r->acq.channelSelect = 7;

    // With items given, the mask is derived from them; without, the device's current mask is read
    // and the item list derived from that.
    if (items) {
        if (!storeRequestedItems(r, items, count)) return 0;
        if (!devcoreReplyItemsToMask(r->requestedItems, r->requestedItemCount, &r->acq.channelSelect)) {
            devcoreSetError("Failed to determine channel select for %s", r->name);
            return 0;
        }
    } else {
        // The mask has no other source here, so a failed read ends the set-up for a linked device
        // as well, unlike the register writes further down.
        if (readRegister(r, 9, &r->acq.channelSelect, "Failed to get channel select for %s") != 1) return 0;
        if (!devcoreMaskToReplyItems(r->acq.channelSelect, r->requestedItems, &r->requestedItemCount)) {
            devcoreSetError("Failed to make data item list for %s", r->name);
            return 0;
        }
    }
    // The bit is dropped from the mask while the item stays in requestedItems: 0x47 becomes 0x07.
    r->acq.channelSelect &= static_cast<uint8_t>(~kTimeStampBit);
    if ((r->build == 42 || r->build == 43) && (r->stationType == 60 || r->stationType == 61))
        r->acq.channelSelect &= static_cast<uint8_t>(~kTemperatureBit);
    // The word form is computed after the bits are cleared, so both forms describe the same
    // channels.
    r->acq.channelSelectWord = static_cast<uint16_t>(devcoreChannelSelectConvert(r->acq.channelSelect, 0));
    r->imu.channelSelect = r->acq.channelSelect;
    if (!devcoreSetupImuMap(r)) return 0;

    // The register writes fail a direct device; a linked one may be asleep.
    int failed = 0;
    // A failure is noted and the remaining writes are still tried; the return statement decides
    // whether it counts.
    if (writeRegister(r, 9, r->acq.channelSelect, "Failed to set channel select for %s") != 1) failed = 1;
    r->modeWord = 0;
    if (writeRegister(r, 5, 0, "Failed to set read period for %s") != 1) failed = 1;
    const int kind = r->frame.linkKind;
    uint8_t control = devcoreIsNewerRadio(kind) ? kRadioControl : 0;
    // Both control bits can be set together, 0x04 | 0x02 = 0x06, when a radio of this kind also
    // counts as a newer one.
    if (kind == DEVCORE_RADIO_1024 && ((devcoreIsCorrin(*r) && r->build >= 48) || r->stationType == 62)) {
        control |= kCrcControl;
        // Host side of the same switch: the frame must expect the checksum that the control bit
        // asks the device to send.
        r->frame.crcReply = 1;
    }
    r->acq.control = control;
    if (writeRegister(r, 4, control, "Failed to set control register for %s") != 1) failed = 1;
    // A nonzero count from the descriptor is written to the device. Otherwise the device is asked,
    // except when the record came from the cache; then nothing is read and acq.sampleCount stays
    // as it is.
    if (info && info->sampleCount != 0) {
        if (writeRegister(r, 6, static_cast<uint8_t>(info->sampleCount),
                          "Failed to set sample count for %s") != 1)
            failed = 1;
        r->acq.sampleCount = info->sampleCount;
    } else if (!r->fromCache) {
        uint8_t samples = 0;
        if (readRegister(r, 6, &samples, "Failed to get sample count for %s") != 1) {
            failed = 1;
        } else {
            r->imu.sampleCount = samples;
            r->acq.sampleCount = samples;
        }
    }

    if (devcoreIsCorrin(*r)) {
        ClassList& corrin = devcoreClass(CLASS_CORRIN);
        if (r->build <= 38) corrin.flags |= DEVCORE_CORRIN_OLD_MODES;
        if (kind == DEVCORE_RADIO_2048 && r->build < 71) corrin.flags |= DEVCORE_CORRIN_OLD_RADIO;
        // The link kind is ORed into the same word as the feature flags, so trackers on different
        // radios leave the bits of both kinds.
        corrin.flags |= kind;
    }
    if (r->port && r->port->kind == DEVCORE_PORT_USB_BRIDGE)
        devcoreClass(CLASS_IMUS).flags |= DEVCORE_IMUS_ON_USB_BRIDGE;
    // For a linked device noted failures are forgiven and the result is 1.
    return failed && !devcoreIsLinked(*r) ? 0 : 1;
}

int devcoreSetupUrm(DeviceRecord* record, int subUnit, const UrmInfo* info, const uint16_t* items,
                    int count) {
    DeviceRecord* r = record;
    r->urmWindow.set = 0;
    r->urmPart = 1;
    // Sub-unit 2 uses the second entry; other numbers use the first.
    UrmInfo& urm = r->urm[subUnit == 2 ? 1 : 0];
    if (info) {
        urm = *info;
    } else {
        urm = UrmInfo{};
        // Defaults for use without a descriptor. The whole structure is replaced on each call, so
        // the corrections below start from a fresh delay and do not add up over repeated set-ups.
        urm.timing[0] = 2500000.0;  // clock, Hz
        urm.timing[1] = 0.0000512;
        urm.timing[2] = 0.000365;  // time-of-flight delay, corrected below
        urm.timing[3] = -0.00015;
        urm.timing[4] = 0.00015;
        urm.valueA = 1;
    }
    // The delay as the hubs, the radio and the port's sharing leave it.
    const int hubFlags = devcoreClass(CLASS_HUBS).flags;
    double& delay = urm.timing[2];
    // Hub flags 0x24 add 0.002, since 0x24 & 0x17 is 4; flags 0x25 give 5 and add nothing. With
    // neither 0x20 nor 0x100 set, the default delay becomes 0.000365 + 0.000415 = 0.00078.
    if (hubFlags & 0x20) {
        if ((hubFlags & 0x17) == 4) delay += 0.002;
    } else if (!(hubFlags & 0x100)) {
        delay += 0.000415;
    }
    if (hubFlags & 0x08) delay -= 0.000086;
    const bool shared = r->port && r->port->shared;
    // The radio correction depends on whether the port is shared; a record without a port counts
    // as not shared. Unshared, the 0.00078 above becomes -0.000791, so a negative delay is a
    // normal value.
    if (r->frame.linkKind == DEVCORE_RADIO_2048) delay -= shared ? 0.002718 : 0.001571;
    if (r->frame.linkKind == DEVCORE_RADIO_4096) delay -= shared ? 0.000927 : 0.000487;

    urm.header = r->info;
    urm.header.word = subUnit;
    urm.subUnit = subUnit;
    // A null list means no descriptor and selects the default items. A list that is present but
    // empty means that nothing is to be mapped, which is success.
    if (items == nullptr) {
        static const uint16_t kDefaultItems[] = {550, 551};
        return devcoreSetupMap(r, MAP_URM, kDefaultItems, 2);
    }
    if (count <= 0) return 1;
    return devcoreSetupMap(r, MAP_URM, items, count);
}

int devcoreSetupJoystick(DeviceRecord* record, const JoystickInfo* info) {
    // A section without joystick items is normal and succeeds without adding a handle, so callers
    // can call this unconditionally.
    if (info == nullptr || (info->inputWord == 0 && info->auxWord == 0 && info->auxLength == 0)) return 1;
    record->joystick = *info;
    record->joystick.header = record->info;
    // Set after the header copy, which would otherwise overwrite it with the word from the
    // record's own info.
    record->joystick.header.word = kJoystickWord;
    record->auxLength = info->auxLength;
    devcoreAddHandle(&devcoreClass(CLASS_JOYSTICKS), nullptr, record, DEVCORE_TYPE_JOYSTICK, 0, 0);
    // Flags go to the list of the device that carries the joystick, not to the joystick class.
    ClassList& flags = flagList(*record);
    if (info->inputWord || info->auxWord) flags.flags |= DEVCORE_FLAG_JOYSTICK_INPUTS;
    if (info->auxLength) flags.flags |= DEVCORE_FLAG_JOYSTICK_AUX;
    return 1;
}

// Stores the info and reply map, clears the control register and then probes by build: below 100
// it stops early, from 100 it tests the port speed and reads the firmware number, above 101 it
// clears camera registers, and above 103 it reads the imager type.
int devcoreSetupCamera(DeviceRecord* record, const CameraInfo* info, const uint16_t* items, int count) {
    DeviceRecord* r = record;
    if (info) {
        r->camera = *info;
    } else {
        r->camera = CameraInfo{};
        cameraImageSize(r->camera, r->build < 100);
    }
    r->camera.header = r->info;
    if (items) {
        if (!devcoreSetupMap(r, MAP_CAMERA, items, count)) return 0;
    } else {
        defaultCameraMap(r);
    }
    r->modeWord = 2;
    r->cameraControl = 0;
    int result = writeRegister(r, 4, 0, "Failed to set control register for %s");
    if (result != 1) return result;
    // These cameras get their start mode here and skip the speed test and the register reads that
    // follow.
    if (r->build < 100) {
        r->cameraStartMode = 15;
        return 1;
    }
    StationPort* port = r->port;
    if (r->stationType != 22) {
        // The speed is switched to 460800 and straight back as a trial. highSpeed is set just when
        // both steps work, and the port is meant to leave at the speed it had. The record must
        // have a port here.
        const int baud = port->baud;
        if (devcoreSetPortSpeed(port, 460800)) {
            if (devcoreSetPortSpeed(port, baud))
                r->camera.highSpeed = 1;
            else
                devcoreSetError("Failed to restore port speed for %s", r->name);
        }
    }
    uint8_t subBuild = 0;
    result = readRegister(r, 6, &subBuild, "Failed to get build number for %s");
    if (result != 1) return result;
    r->camera.firmwareVersion = subBuild;
    if (r->build > 101) {
        static const CameraRegisterWrite kClearedRegisters[] = {
            {501, 0, 0, 0}, {502, 0, 0, 0}, {503, 0, 0, 0}, {}};
        result = devcoreWriteCameraRegisters(r, kClearedRegisters, 0, 0, 0);
        if (result != 1) return result;
    }
    if (r->build > 103) {
        uint8_t imager = 0;
        result = readRegister(r, 7, &imager, "Failed to get imager type for %s");
        if (result != 1) return result;
        r->camera.imagerType = imager;
        // The imager read from the device overrides the size set earlier, even one given by the
        // descriptor.
        if (imager == 20) cameraImageSize(r->camera, true);
    } else {
        r->camera.imagerType = 10;
    }
    return 1;
}

// Clears the packet counters, reads the two settings the device already has, then sends the packet
// configuration built from the stored values.
int devcoreSetupVsdp(DeviceRecord* record, const VsdpInfo* info) {
    DeviceRecord* r = record;
    if (info) {
        r->vsdp = *info;
    } else {
        // The chip's own packet (type 3) at 200 samples per second; a Tamblin its custom packet.
        r->vsdp = VsdpInfo{};
        const bool tamblin = devcoreIsTamblin(*r);
        // The defaults depend on the device type, so a Tamblin and a plain VSDP start with
        // different packets.
        r->vsdp.valueA = tamblin ? 100 : 3;
        r->vsdp.valueB = tamblin ? 31 : 0;
        r->vsdp.valueC = 5;
    }
    r->vsdp.header = r->info;
    r->modeWord = 2;
    r->vsdpSettings.packetWraps = 0;
    r->vsdpSettings.magCollected = 0;
    r->vsdpSettings.lastCounter = 0;
    uint8_t divisor = 0, enables = 0;
    int result = readRegister(r, VSDP_REG_BAUD_DIVISOR, &divisor, "Failed to get register for %s");
    // The second read is skipped when the first fails, so result keeps the code of the first
    // failure.
    if (result == 1)
        result = readRegister(r, VSDP_REG_ENABLE_FLAGS, &enables, "Failed to get register for %s");
    if (result != 1) return result;
    r->vsdp.baudSetting = divisor;
    r->vsdpSettings.enableFlags = enables;
    VsdpConfig config{r->vsdp.valueA, static_cast<uint32_t>(r->vsdp.valueB), r->vsdp.valueC, 0, 0};
    // By now result is 1, so the function returns 1 when the configuration is accepted and 0 when
    // it is not.
    return devcoreSetVsdpConfig(r, config) == 1 ? result : 0;
}

int devcoreSetupPsec(DeviceRecord* record, const PsecInfo* info) {
    DeviceRecord* r = record;
    if (info) {
        r->psec = *info;
    } else {
        r->psec = PsecInfo{};
        // Without a descriptor the PSEC is taken as duplex, the opposite of a record made by
        // createPsec, which starts with duplex 0.
        r->psec.valueB = -1;
        r->psec.duplex = 1;
    }
    r->psec.header = r->info;
    r->psecControl = 0;
    // The control register is written for a duplex PSEC alone. Otherwise the control value is kept
    // in the record and no register is touched.
    if (r->psec.duplex) {
        const int result = writeRegister(r, 4, 0, "Failed to set control register for %s");
        if (result != 1) return result;
    } else {
        r->psecControl = 2;
    }
    // Both kinds are put in state 0 at the end, after psecControl has been settled.
    if (devcoreSetPsecState(r, 0) != 1) {
        devcoreSetError("Failed to set PSEC state for %s", r->name);
        return 0;
    }
    return 1;
}
