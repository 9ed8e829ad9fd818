#pragma once
// What the tracker test dialogs reach of the last connection: the application's copies of the
// class tables and handle arrays, the chosen station and its IMU's type code.
#include "stations/trackertests/TrackerTestDevices.h"

TrackerTestDevices ConnectedTrackerDevices();
