#pragma once
// The devices a tracker test dialog reaches after a connection: the connection's copies of the
// class tables and handle arrays, the chosen station and its IMU's station type.
#include "stations/trackertests/TrackerTestDevices.h"

TrackerTestDevices ConnectionTrackerDevices();
