#pragma once
// What the camera tools reach of the connected camera: the application's copy of the camera
// operation table and handles, the cameras' information records and the chosen station (from
// the last connection), and the camera records the tools share: the configuration that the
// viewer, the noise tests and the focusing tool read and write, and the focusing tool's
// measurement.
#include <cstdint>

#include "devlib/devcore/devcore.h"

#include "app/connection/StationTables.h"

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
