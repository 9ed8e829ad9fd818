/*
 * Gathers the addresses of the global class tables, the handle arrays and the chosen station's
 * index into one record; without a current IMU the type code is 0.
 */
#include "shell/ConnectedDevices.h"

#include "app/connection/StationTables.h"

TrackerTestDevices ConnectedTrackerDevices() {
    TrackerTestDevices d;
    d.imuOps = &g_imuOps;
    d.imuHandles = g_imuHandles;
    d.joystickOps = &g_joystickOps;
    d.joystickHandles = g_joystickHandles;
    d.urmOps = &g_urmOps;
    d.urmHandles = g_urmHandles;
    d.cameraOps = &g_cameraOps;
    d.cameraHandles = g_cameraHandles;
    d.currentStation = g_currentStation.load();
    const ImuInfo* imu = CurrentImuInfo();
    d.stationType = imu ? imu->header.stationTypeCode : 0;
    return d;
}
