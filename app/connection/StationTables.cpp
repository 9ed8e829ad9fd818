/*
 * Stores the results of a station search in plain globals and gives bounds-checked reads of them.
 * The record accessors pass their array, the index and the class's count through one shared check,
 * and they read that count afresh at each call, so a record is reachable only while its operation
 * table counts it. The chosen device is a pair: g_selectedClass picks the array and
 * g_currentStation the entry in it.
 */
#include "app/connection/StationTables.h"

#include <algorithm>
#include <cstring>
#include <iterator>

#include "app/shared/Stations.h"

std::atomic<int> g_totalDevices{0};
std::atomic<int> g_currentStation{0};
std::atomic<int> g_selectedClass{0};

ImuOps g_imuOps;
VsdpOps g_vsdpOps;
UrmOps g_urmOps;
HubOps g_hubOps;
GenericOps g_genericOps;
JoystickOps g_joystickOps;
SyncOps g_syncOps;
LinkOps g_linkOps;
CameraOps g_cameraOps;
PsecOps g_psecOps;

DeviceHandle* g_imuHandles[kMaxDevicesPerClass];
DeviceHandle* g_vsdpHandles[kMaxDevicesPerClass];
DeviceHandle* g_urmHandles[kMaxDevicesPerClass];
DeviceHandle* g_hubHandles[kMaxDevicesPerClass];
DeviceHandle* g_genericHandles[kMaxDevicesPerClass];
DeviceHandle* g_joystickHandles[kMaxDevicesPerClass];
DeviceHandle* g_linkHandles[kMaxDevicesPerClass];
DeviceHandle* g_cameraHandles[kMaxDevicesPerClass];
DeviceHandle* g_psecHandles[kMaxDevicesPerClass];

int g_portStatus[DEVCORE_PORT_STATUS_COUNT];
uint16_t g_linkIdList[2];

GenericInfo g_genericInfo[kMaxDevicesPerClass];
ImuInfo g_imuInfo[kMaxDevicesPerClass];
CameraInfo g_cameraInfo[kMaxDevicesPerClass];
VsdpInfo g_vsdpInfo[kMaxDevicesPerClass];

uint8_t g_imuCalImages[kMaxDevicesPerClass][kCalImageBytes];
int g_calImageSizes[kMaxDevicesPerClass];
uint8_t g_calibrationChecksum[kMaxDevicesPerClass];
bool g_imuCalParsed[kMaxDevicesPerClass];
ImuCalRecord g_imuCalRecords[kMaxDevicesPerClass];
CameraCalRecord g_cameraCalRecords[kMaxDevicesPerClass];

namespace {
// Index checks rely on this range to stay inside the arrays: a count of -1 becomes 0, and one
// above kMaxDevicesPerClass is cut to it.
int bounded(int count) {
    return std::clamp(count, 0, kMaxDevicesPerClass);
}

template <class T>
const T* at(const T* records, int index, int count) {
    // With a count of 2, indexes 0 and 1 give an address, while -1 and 2 give nullptr; a count of
    // 0 refuses every index.
    return index >= 0 && index < count ? &records[index] : nullptr;
}

template <class T>
void zeroAll(T& records) {
    for (auto& r : records) r = {};
}
}  // namespace

int ImuCount() {
    return bounded(g_imuOps.count);
}
int CameraCount() {
    return bounded(g_cameraOps.count);
}
int VsdpCount() {
    return bounded(g_vsdpOps.count);
}
int GenericCount() {
    return bounded(g_genericOps.count);
}
int UrmCount() {
    return bounded(g_urmOps.count);
}
int JoystickCount() {
    return bounded(g_joystickOps.count);
}

const ImuInfo* ImuInfoAt(int index) {
    return at(g_imuInfo, index, ImuCount());
}
const CameraInfo* CameraInfoAt(int index) {
    return at(g_cameraInfo, index, CameraCount());
}
const VsdpInfo* VsdpInfoAt(int index) {
    return at(g_vsdpInfo, index, VsdpCount());
}
// A non-null result says only that the index is in range; g_imuCalParsed tells whether the record
// was filled from an image.
const ImuCalRecord* ImuCalRecordAt(int index) {
    return at(g_imuCalRecords, index, ImuCount());
}
const CameraCalRecord* CameraCalRecordAt(int index) {
    return at(g_cameraCalRecords, index, CameraCount());
}
DeviceHandle* ImuHandleAt(int index) {
    // This is the address of the array slot, not the handle, so it is tested before the handle is
    // read from it.
    DeviceHandle* const* h = at(g_imuHandles, index, ImuCount());
    return h ? *h : nullptr;
}

const DeviceInfoHeader* CurrentStationHeader() {
    const int index = g_currentStation.load();
    switch (g_selectedClass.load()) {
        case kClassImu:
            if (const ImuInfo* i = ImuInfoAt(index)) return &i->header;
            break;
        case kClassCamera:
            if (const CameraInfo* c = CameraInfoAt(index)) return &c->header;
            break;
        case kClassVsdp:
            if (const VsdpInfo* v = VsdpInfoAt(index)) return &v->header;
            break;
        // The other classes have no case here, so choosing one gives nullptr whatever the index.
        default:
            break;
    }
    return nullptr;
}

// Does not look at g_selectedClass: with VSDP device 1 chosen, it still gives IMU 1 when at least
// two IMUs were found.
const ImuInfo* CurrentImuInfo() {
    return ImuInfoAt(g_currentStation.load());
}
const CameraInfo* CurrentCameraInfo() {
    return CameraInfoAt(g_currentStation.load());
}

void InstallStationTypeLookup() {
    // The lambda captures nothing and reads the globals when called, so one installation also
    // serves later searches. Cameras, other classes and indexes out of range give -1.
    SetStationTypeLookup([](int index, int deviceClass) {
        const DeviceInfoHeader* h = nullptr;
        if (deviceClass == kClassImu) {
            if (const ImuInfo* i = ImuInfoAt(index)) h = &i->header;
        } else if (deviceClass == kClassVsdp) {
            if (const VsdpInfo* v = VsdpInfoAt(index)) h = &v->header;
        }
        return h ? h->stationTypeCode : -1;
    });
}

void ResetStationTablesForTests() {
    g_totalDevices = 0;
    g_currentStation = 0;
    g_selectedClass = 0;
    g_imuOps = {}, g_vsdpOps = {}, g_urmOps = {}, g_hubOps = {}, g_genericOps = {};
    g_joystickOps = {}, g_syncOps = {}, g_linkOps = {}, g_cameraOps = {}, g_psecOps = {};
    // In this list each array decays to a pointer and loses its size, so the fill length is given
    // by hand. The handles are only forgotten here, not closed.
    for (DeviceHandle** handles : {g_imuHandles, g_vsdpHandles, g_urmHandles, g_hubHandles, g_genericHandles,
                                   g_joystickHandles, g_linkHandles, g_cameraHandles, g_psecHandles})
        std::fill(handles, handles + kMaxDevicesPerClass, nullptr);
    zeroAll(g_portStatus);
    zeroAll(g_linkIdList);
    zeroAll(g_genericInfo);
    zeroAll(g_imuInfo);
    zeroAll(g_cameraInfo);
    zeroAll(g_vsdpInfo);
    // The images are a two-dimensional array whose rows cannot be assigned, so zeroAll does not
    // work on them.
    std::memset(g_imuCalImages, 0, sizeof g_imuCalImages);
    zeroAll(g_calImageSizes);
    zeroAll(g_calibrationChecksum);
    zeroAll(g_imuCalParsed);
    zeroAll(g_imuCalRecords);
    zeroAll(g_cameraCalRecords);
}
