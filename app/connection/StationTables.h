#pragma once
// What the standard mode's last station search found, as the device core handed it out: the
// application's copies of the ten operation tables and their handles, the port statuses, the
// devices' information records, the IMUs' calibration images and records, the cameras'
// calibration records, and the chosen device. The connect worker fills the tables; the
// user-interface thread reads them only after the worker stored g_connectResult (no lock). Every
// per-class array holds as many entries as the core has stations; the accessors check an index
// against the class's count and give nullptr outside it.
#include <atomic>
#include <cstdint>

#include "devlib/calfile.h"
#include "devlib/calfile_camera.h"
#include "devlib/devcore/devcore.h"

// Entries of every per-class array: as many devices of one class as the core can hold.
inline constexpr int kMaxDevicesPerClass = DEVCORE_STATION_COUNT;
// Bytes of one IMU calibration image (and of the camera block buffer).
inline constexpr int kCalImageBytes = 3072;

inline constexpr int kClassImu = 0;
inline constexpr int kClassCamera = 1;
inline constexpr int kClassVsdp = 3;

// IMU + VSDP + URM + camera + joystick devices of the last search; 0 after a disconnection or
// once a Strixel device was chosen.
extern std::atomic<int> g_totalDevices;
// The chosen device: its index within its class, and the class (kClass...).
extern std::atomic<int> g_currentStation;
extern std::atomic<int> g_selectedClass;

// The operation tables; each count is the class's device count at the time of the copy.
extern ImuOps g_imuOps;
extern VsdpOps g_vsdpOps;
extern UrmOps g_urmOps;
extern HubOps g_hubOps;
extern GenericOps g_genericOps;
extern JoystickOps g_joystickOps;
extern SyncOps g_syncOps;
extern LinkOps g_linkOps;
extern CameraOps g_cameraOps;
extern PsecOps g_psecOps;

extern DeviceHandle* g_imuHandles[kMaxDevicesPerClass];
extern DeviceHandle* g_vsdpHandles[kMaxDevicesPerClass];
extern DeviceHandle* g_urmHandles[kMaxDevicesPerClass];
extern DeviceHandle* g_hubHandles[kMaxDevicesPerClass];
extern DeviceHandle* g_genericHandles[kMaxDevicesPerClass];
extern DeviceHandle* g_joystickHandles[kMaxDevicesPerClass];
extern DeviceHandle* g_linkHandles[kMaxDevicesPerClass];
extern DeviceHandle* g_cameraHandles[kMaxDevicesPerClass];
extern DeviceHandle* g_psecHandles[kMaxDevicesPerClass];

// Filled by the search (the station statuses live in app/shared/Stations.h).
extern int g_portStatus[DEVCORE_PORT_STATUS_COUNT];
// Radio link IDs given to the search: none (its first entry is 0).
extern uint16_t g_linkIdList[2];

extern GenericInfo g_genericInfo[kMaxDevicesPerClass];
extern ImuInfo g_imuInfo[kMaxDevicesPerClass];
extern CameraInfo g_cameraInfo[kMaxDevicesPerClass];
extern VsdpInfo g_vsdpInfo[kMaxDevicesPerClass];

// Per IMU: the raw calibration image, its size, the 8-bit sum of all its bytes but the last,
// whether it was parsed into the record, and the record.
extern uint8_t g_imuCalImages[kMaxDevicesPerClass][kCalImageBytes];
extern int g_calImageSizes[kMaxDevicesPerClass];
extern uint8_t g_calibrationChecksum[kMaxDevicesPerClass];
extern bool g_imuCalParsed[kMaxDevicesPerClass];
extern ImuCalRecord g_imuCalRecords[kMaxDevicesPerClass];
extern CameraCalRecord g_cameraCalRecords[kMaxDevicesPerClass];

// Device counts of the tables, 0 to kMaxDevicesPerClass.
int ImuCount();
int CameraCount();
int VsdpCount();
int GenericCount();
int UrmCount();
int JoystickCount();

// The records at an index within their class, or nullptr past the class's count.
const ImuInfo* ImuInfoAt(int index);
const CameraInfo* CameraInfoAt(int index);
const VsdpInfo* VsdpInfoAt(int index);
const ImuCalRecord* ImuCalRecordAt(int index);
const CameraCalRecord* CameraCalRecordAt(int index);
DeviceHandle* ImuHandleAt(int index);

// The chosen device's own information header (by g_selectedClass), or nullptr when its class
// has no device at g_currentStation.
const DeviceInfoHeader* CurrentStationHeader();
// The IMU and camera records at g_currentStation, where that class reaches that far.
const ImuInfo* CurrentImuInfo();
const CameraInfo* CurrentCameraInfo();

// Makes DeviceModelName (app/shared/Stations.h) read the station type codes of these records.
void InstallStationTypeLookup();

// Every value above back to zero (tests); the type lookup stays as it is.
void ResetStationTablesForTests();
