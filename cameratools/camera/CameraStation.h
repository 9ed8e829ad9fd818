#pragma once
// What the camera tools reach of the connected camera: the application's copy of the camera
// operation table and handles, the cameras' information records and the chosen station (from
// the last connection), and the camera records the tools share: the configuration that the
// viewer, the noise tests and the focusing tool read and write, and the focusing tool's
// measurement.
#include <cstdint>

#include "devlib/devcore/devcore.h"

// The connection's tables and the core's records are arriving from their own branches; until
// they are in the tree the camera tools hold stand-ins of the same names and layouts.
#if __has_include("app/connection/StationTables.h")
#include "app/connection/StationTables.h"
#else
#include "app/connection/ConnectionRecords.h"
extern CameraOps g_cameraOps;
extern DeviceHandle* g_cameraHandles[kMaxDevicesPerClass];
extern CameraInfo g_cameraInfo[kMaxDevicesPerClass];
#define TB_CAMERA_TABLES_HERE 1
#endif

#if !__has_include("devlib/devcore/configrecords.h")
struct CameraConfig {
    uint16_t shutterMode;  // register 201
    double exposure;       // seconds; register 202 in ms
    double secondTime;     // seconds; register 301 in ms
    uint16_t reg101;
    uint16_t reg121;
    uint16_t reg122;
    uint16_t reg103;
    uint16_t reg104;
    uint16_t reg105;
    uint16_t reg152;
    uint16_t reg151;
    uint16_t reg153;
    uint16_t reg154;
    uint16_t reg155;
    uint16_t reg156;
    uint16_t reg401;
    uint16_t reg502;
    uint16_t reg504;
    uint16_t reg503;
    uint16_t reg601;
    int restore;
    int save;
};
#endif

#if !__has_include("devlib/devcore/acqrecords.h")
struct CameraData {
    int status;  // 0 final; above 99 still working; 1..49 an error
    int targets;
    int value2;
    int gain;     // x 1000
    int shutter;  // x 1000
};
#endif

// The shared camera configuration and the last camera measurement.
extern CameraConfig g_cameraConfig;
extern CameraData g_cameraData;

// The chosen camera station's handle and information record (index g_currentStation), and the
// first camera's handle, which the noise tests, the imager registers and the focusing tool use.
DeviceHandle* CurrentCameraHandle();
const CameraInfo& CurrentCameraRecord();
DeviceHandle* FirstCameraHandle();

// The camera library's last-error text ("" when the table has no slot).
const char* CameraLastError();

// The viewer's and the noise tests' units: the configuration holds the shutter as seconds and
// the gain times 1000.
double ConfigShutterMs(const CameraConfig& c);
double ConfigGain(const CameraConfig& c);
void SetConfigShutterMs(CameraConfig& c, double shutterMs);
void SetConfigGain(CameraConfig& c, double gain);

// Zeroes the shared records (tests).
void ResetCameraStationForTests();
