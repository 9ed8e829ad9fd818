// Station set-up after detection: the station number, the descriptor's device list matched
// against the records found, each listed device's info items applied, and the defaults for the
// devices no descriptor describes.
#include <cstdio>
#include <cstring>

#include "devlib/devcore/core/core.h"
#include "devlib/devcore/detect/detect.h"

namespace {

// Turns detected records into configured stations, by descriptor where one can be used and by
// defaults otherwise. devcoreSetupStation numbers the station, reads the descriptor's header,
// station type and device list, pairs the list entries with records, then walks the info sections
// in that same order with one cursor. devcoreSetupUndescribed belongs after it, since it handles
// the records whose setUp flag is still clear. Number and type go into a record before its class
// set-up, because the class set-ups copy record->info into their headers.
constexpr int kDescriptorBuffer = 1024;
constexpr int kMaxListed = 5;
// A listed PSEC that was not found at this address makes the station fail; at another address a
// record is created for it instead.
constexpr int kPsecMissingAddress = 1;
constexpr int kStationTypeImu = 7;
constexpr int kStationTypeCorrin = 99;

DeviceRecord* findRecord(int type, const StationPort* port, int address) {
    for (int i = 0; i < g_devcore.deviceCount; ++i) {
        DeviceRecord* r = &g_devcore.records[i];
        // Ports are compared by pointer, so the caller must pass the same StationPort object the
        // record holds.
        if (r->frame.type == type && r->port == port && r->frame.address == address) return r;
    }
    return nullptr;
}

DeviceRecord* createPsec(const DeviceRecord* station, int address) {
    DeviceRecord* r = devcoreAllocDevice();
    if (r == nullptr) return nullptr;
    devcoreInitDevice(r, station->port, address, DEVCORE_TYPE_PSEC, station->frame.linkKind);
    // This holds until devcoreSetupPsec replaces the whole psec block with the descriptor's
    // values.
    r->psec.duplex = 0;
    devcoreNameDevice(r);
    ClassList& psecs = devcoreClass(CLASS_PSECS);
    devcoreAddToClass(&psecs, r);
    devcoreAddHandle(&psecs, nullptr, r, DEVCORE_TYPE_PSEC, 0, 0);
    return r;
}

// A null item leaves the station type as it is; an empty item overwrites code and text.
void setStation(DeviceRecord* r, int n, const StationTypeItem* item) {
    r->stationNumber = n;
    r->info.stationNumber = n;
    if (item) {
        r->stationType = item->code;
        r->info.stationTypeCode = item->code;
        std::snprintf(r->info.stationTypeText, sizeof r->info.stationTypeText, "%s", item->name);
    }
}

// One record serves both sub-units, so it joins the class once but gets two handles that differ in
// the sub-unit number.
void addSubUnitHandles(DeviceRecord* r) {
    ClassList& urms = devcoreClass(CLASS_URMS);
    devcoreAddToClass(&urms, r);
    devcoreAddHandle(&urms, nullptr, r, DEVCORE_TYPE_SURM, 1, 0);
    devcoreAddHandle(&urms, nullptr, r, DEVCORE_TYPE_SURM, 2, 0);
    devcoreClass(CLASS_CORRIN).flags |= DEVCORE_CORRIN_URM_PARTS;
}

// Every station handle of the station number that still reads ok: its device was ignored.
void markIgnored(int n) {
    ClassList& generics = devcoreClass(CLASS_GENERICS);
    for (int i = 0; i < generics.handleCount; ++i) {
        DeviceHandle& h = generics.handles[i];
        if (h.classType == DEVCORE_TYPE_STATION && h.record && h.record->stationNumber == n &&
            h.status == STATION_OK)
            h.status = STATION_DEVICE_IGNORED;
    }
}

}  // namespace

// A radio device takes the number of its owner, or keeps its own without one. Others are numbered
// by port: with first port 3 and two ports per unit, port 5 gives (5 - 3) * 2 = 4.
int devcoreStationNumber(const DeviceRecord* record) {
    if (devcoreIsRadioDevice(*record))
        return record->owner ? record->owner->stationNumber : record->stationNumber;
    const int slot = record->port ? record->port->index - g_devcore.open.firstPort : 0;
    return slot * g_devcore.open.portsPerUnit;
}

int devcoreSetupStation(DeviceHandle* station) {
    DeviceRecord* device = station->record;
    const int n = devcoreStationNumber(device);
    device->stationNumber = n;
    device->info.stationNumber = n;
    station->stationNumber = n;

    uint8_t buffer[kDescriptorBuffer];
    int length = 0;
    if (!devcoreLoadDescriptor(station, buffer, kDescriptorBuffer, &length)) return 0;
    DescriptorCursor cursor{buffer, buffer + length};
    int total = 0;
    StationTypeItem item{};
    if (dscParseHeader(&cursor.at, cursor.end, &total) != 1 || !devcoreCheckStationType(&cursor, &item)) {
        station->status = STATION_BAD_DESCRIPTOR;
        return 0;
    }

    DeviceRecord* listed[kMaxListed] = {};
    int count = 0;
    while (cursor.at < cursor.end && !dscIsDeviceInfoStart(cursor.at, cursor.end)) {
        int type = 0, address = 0, extra = 0;
        // Parsing comes before the count test, so five entries are accepted and the sixth is what
        // marks the descriptor as bad.
        if (dscParseDeviceEntry(&cursor.at, cursor.end, &type, &address, &extra) != 1 ||
            count == kMaxListed) {
            // A station lists at most five devices; a longer list is not this format.
            station->status = STATION_BAD_DESCRIPTOR;
            return 0;
        }
        DeviceRecord* r = nullptr;
        if (type == device->frame.type) {
            r = device;
        } else if (type == DEVCORE_TYPE_TRANSMITTER) {
            // The transmitter is looked for one address below the station's own device, so a
            // device at 2 expects it at 1. The address in the list entry is not used here.
            r = findRecord(type, device->port, device->frame.address - 1);
        } else {
            r = findRecord(type, device->port, address);
        }
        if (r == nullptr && type == DEVCORE_TYPE_PSEC && address != kPsecMissingAddress) {
            // Missing devices end the set-up, with one exception besides the PSEC: a transmitter
            // may be absent when the station's device is connected directly.
            r = createPsec(device, address);
        } else if (r == nullptr && !(type == DEVCORE_TYPE_TRANSMITTER && !devcoreIsLinked(*device))) {
            station->status = STATION_DEVICE_MISSING;
            return 0;
        }
        listed[count++] = r;  // null: a transmitter the direct station does not have
    }

    int result = 1;
    int status = STATION_OK;
    // Info sections carry on from the cursor in list order. An entry without a record must still
    // have its section skipped, or the next device would be set up from the wrong one.
    for (int i = 0; i < count; ++i) {
        DeviceRecord* r = listed[i];
        if (r == nullptr) {
            if (dscSkipDeviceInfo(&cursor.at, cursor.end) != 1) {
                station->status = STATION_BAD_DESCRIPTOR;
                return 0;
            }
            continue;
        }
        setStation(r, n, &item);
        result = devcoreApplyDescriptorInfo(r, &cursor, &status);
        // Later devices keep setUp clear after a failure here, so devcoreSetupUndescribed can
        // still give them defaults.
        if (result != 1) break;
    }
    station->status = status;
    return result;
}

// Results of the class set-ups are not looked at: a handled record counts as set up even if a
// register call failed, and the function returns 1 in the end.
int devcoreSetupUndescribed() {
    for (int i = 0; i < g_devcore.deviceCount; ++i) {
        DeviceRecord* r = &g_devcore.records[i];
        if (r->setUp) continue;
        const int n = devcoreStationNumber(r);
        const StationTypeItem none{};
        switch (r->frame.type) {
            case DEVCORE_TYPE_IMU:
                setStation(r, n, &none);
                // The code is set after setStation, which would overwrite it, and before
                // devcoreSetupImu, which copies info into the IMU header and tests stationType.
                r->stationType = r->info.stationTypeCode = kStationTypeImu;
                devcoreSetupImu(r, nullptr, nullptr, 0);
                break;
            case DEVCORE_TYPE_CORRIN:
                addSubUnitHandles(r);
                setStation(r, n, &none);
                r->stationType = r->info.stationTypeCode = kStationTypeCorrin;
                devcoreSetupImu(r, nullptr, nullptr, 0);
                devcoreSetupUrm(r, 1, nullptr, nullptr, 0);
                devcoreSetupUrm(r, 2, nullptr, nullptr, 0);
                break;
            case DEVCORE_TYPE_CAMERA:
            case DEVCORE_TYPE_PSEC:
                setStation(r, n, &none);
                if (devcoreIsCamera(*r))
                    devcoreSetupCamera(r, nullptr, nullptr, 0);
                else
                    devcoreSetupPsec(r, nullptr);
                // Runs after setStation, so the number matched against the station handles is the
                // one this device has just been given.
                markIgnored(n);
                break;
            case DEVCORE_TYPE_VSDP:
            case DEVCORE_TYPE_TAMBLIN:
                setStation(r, n, &none);
                devcoreSetupVsdp(r, nullptr);
                break;
            default:
                // This continues the for loop, not the switch, so a type without defaults, such as
                // a transmitter, keeps setUp clear.
                continue;
        }
        r->setUp = 1;
    }
    return 1;
}
