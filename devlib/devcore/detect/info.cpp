// Device information: the getInfo slots copy a device's information record into the caller's,
// with the class type of the handle used and the link state of the moment.
#include <cstring>

#include "devlib/devcore/core/core.h"
#include "devlib/devcore/detect/detect.h"
#include "devlib/devcore/transport/transport.h"

namespace {

// Capability bit of a hub record; without it the power register is never read and the power state
// stays 0.
constexpr int kHubReportsPower = 0x10;
constexpr int kHubPowerRegister = 16;
constexpr int kStationWord = 5;

// Must run after the record's data is copied, since that copy would overwrite both fields. The
// class type comes from the handle because one record can have several handles of different types.
void stamp(DeviceInfoHeader& header, const DeviceHandle* handle, const DeviceRecord* record) {
    header.classType = handle->classType;
    header.linkState = record->linkState;
}

// The class area of the record behind a handle of the class types, copied with the handle's
// class type and the link state of now; null when the handle is refused.
template <typename Info>
DeviceRecord* copyArea(DeviceHandle* handle, Info& info, Info DeviceRecord::*area, int classType,
                       int otherClassType, const char* failure) {
    // A refused handle returns before the copy, so the caller's record stays untouched.
    DeviceRecord* r = devcoreSlotRecord(handle, classType, otherClassType, failure);
    if (r == nullptr) return nullptr;
    info = r->*area;
    stamp(info.header, handle, r);
    return r;
}

// Battery and signal in per cent from a radio source's status bytes.
int batteryPercent(uint8_t battery) {
    const int v = battery & 0x1F;
    // Scales 0..31 to 1..100 with rounding: the product is twice the value on a 0..99 scale, so
    // adding 1 and halving rounds it. For 16: 3168 / 31 = 102, 103 / 2 = 51, result 52.
    return (((v * 198) / 31) + 1) / 2 + 1;
}

int signalPercent(const RadioFields& radio) {
    // With bit 3 clear the level bits are ignored and full signal is returned.
    if (!(radio.status[1] & 0x08)) return 100;
    // Seven bits, the upper three from the second status byte and the lower four from the top of
    // the first: 0x0C and 0x50 give 69, which becomes 54 per cent. The highest level, 127, gives
    // 99.
    const int w = ((radio.status[1] & 0x07) << 4) | (radio.status[0] >> 4);
    return (((w * 198) / 127) + 1) / 2;
}

}  // namespace

int devcoreImuGetInfo(DeviceHandle* handle, ImuInfo& info) {
    if (!copyArea(handle, info, &DeviceRecord::imu, DEVCORE_TYPE_IMU, 0,
                  "Can't get IMU info with supplied handle"))
        return 0;
    // This value is kept in the acquisition state, so it is filled in after the copy.
    info.syncCycleIndex = g_devcore.acquisition.syncCycleIndex;
    return 1;
}

int devcoreUrmGetInfo(DeviceHandle* handle, UrmInfo& info) {
    DeviceRecord* r = devcoreSlotRecord(handle, DEVCORE_TYPE_URM, DEVCORE_TYPE_SURM,
                                        "Can't get URM info with supplied handle");
    if (r == nullptr) return 0;
    // A record holds two of these areas, so copyArea does not fit; a sub-unit other than 2 gets
    // the first.
    info = r->urm[handle->subUnit == 2 ? 1 : 0];
    stamp(info.header, handle, r);
    return 1;
}

int devcoreHubGetInfo(DeviceHandle* handle, HubInfo& info) {
    DeviceRecord* r = copyArea(handle, info, &DeviceRecord::hub, DEVCORE_TYPE_HUB, 0,
                               "Can't get beacon hub info with supplied handle");
    if (r == nullptr) return 0;
    // 0 means not reported, 1 off and 2 on.
    info.powerState = 0;
    if (r->hub.capability & kHubReportsPower) {
        uint8_t on = 0;
        const int result = devcoreGetMemoryBlock(r, kHubPowerRegister, 1, &on);
        // A failed read returns 0 although the copied area is already in the caller's record.
        if (result != 1) {
            devcoreSetError("Failed to get power status for %s", r->name);
            return 0;
        }
        info.powerState = on ? 2 : 1;
    }
    return 1;
}

int devcoreGenericGetInfo(DeviceHandle* handle, GenericInfo& info) {
    DeviceRecord* r = devcoreSlotRecord(handle, 0, 0, "Can't get generic info with supplied handle");
    if (r == nullptr) return 0;
    // Filled from the record's general information, not from a class area.
    info.header = r->info;
    stamp(info.header, handle, r);
    if (handle->classType == DEVCORE_TYPE_STATION) info.header.word = kStationWord;
    return 1;
}

int devcoreJoystickGetInfo(DeviceHandle* handle, JoystickInfo& info) {
    return copyArea(handle, info, &DeviceRecord::joystick, DEVCORE_TYPE_JOYSTICK, 0,
                    "Can't get joystick info with supplied handle")
               ? 1
               : 0;
}

int devcoreLinkGetInfo(DeviceHandle* handle, LinkInfo& info) {
    devcoreClearError();
    if (!devcoreCheckHandle(handle, DEVCORE_TYPE_LINK)) {
        devcoreSetError("Can't get link info with supplied handle");
        return 0;
    }
    // The link's information lives in the handle, so values not refreshed below keep what an
    // earlier call stored.
    LinkInfo& link = handle->link;
    DeviceRecord* source = handle->transmitter ? handle->transmitter : handle->record;
    if (source) {
        // The link state is taken from the partner when there is one, while battery and signal
        // come from the source itself.
        const DeviceRecord* measured = source->partner ? source->partner : source;
        link.header.linkState = measured->linkState;
        const int kind = devcoreRadioKind(source);
        const bool transmitter = devcoreIsTransmitter(*source);
        // A transmitter of this kind needs build 45 or later; a receiver passes at any build.
        if (kind == DEVCORE_RADIO_2048 && (!transmitter || source->build >= 45)) {
            link.batteryPercent = batteryPercent(source->radio.battery);
            link.signalPercent = signalPercent(source->radio);
        } else if (kind == DEVCORE_RADIO_4096) {
            link.batteryPercent = 100;
            link.signalPercent = 100;
        }
    }
    // Reached without a source too: the call then succeeds with the stored values.
    link.header.classType = handle->classType;
    info = link;
    return 1;
}

int devcoreCameraGetInfo(DeviceHandle* handle, CameraInfo& info) {
    return copyArea(handle, info, &DeviceRecord::camera, DEVCORE_TYPE_CAMERA, 0,
                    "Can't get camera info with supplied handle")
               ? 1
               : 0;
}

int devcorePsecGetInfo(DeviceHandle* handle, PsecInfo& info) {
    return copyArea(handle, info, &DeviceRecord::psec, DEVCORE_TYPE_PSEC, 0,
                    "Can't get PSEC info with supplied handle")
               ? 1
               : 0;
}

int devcoreVsdpGetInfo(DeviceHandle* handle, VsdpInfo& info) {
    return copyArea(handle, info, &DeviceRecord::vsdp, DEVCORE_TYPE_VSDP, DEVCORE_TYPE_TAMBLIN,
                    "Can't get VSDP info with supplied handle")
               ? 1
               : 0;
}
