#pragma once
// Ready-made simulated devices of the tracker family and the station descriptors in their NVRAM,
// built with the descriptor and calibration-image builders: what a test puts on a StationBus
// (or, for the chip-based devices, a StrixelChip) to look like a real station.

#include <cstdint>
#include <string>
#include <vector>

#include "sim/stations/stationconfig.h"
#include "sim/strixel/strixelconfig.h"

namespace sim {

using Bytes = std::vector<uint8_t>;

// What the IMUs of these stations count register 5 (the read period) in, as their descriptors'
// timing item says it (in counts of 1e-8 s): 1e-4 s, so every pushed period of the core (1/180 s
// to 0.01 s) fits the register's byte.
inline constexpr int kImuReadPeriodUnitCounts = 10000;
inline constexpr double kImuReadPeriodUnit = kImuReadPeriodUnitCounts / 1e8;

// A descriptor ready for NVRAM: its total length set, and a last byte that makes all its bytes
// sum to 0.
Bytes sealDescriptor(Bytes bytes);

// A station of one IMU at the address: tip offset, timing, temperature and sample count items,
// and the nine sensor items with the time stamp as its reply items; joystick items on request.
Bytes imuStationDescriptor(uint8_t address, int stationType = 50, const std::string& name = "IMU Station 2.0",
                           bool joystick = false);
// A Corrin tracker with an IMU section and two URM sections (sub-units 1 and 2); the IMU section
// requests imuItems (the default: the sensor items without the time stamp).
Bytes corrinStationDescriptor(uint8_t address, int stationType = 90,
                              const std::vector<uint16_t>& imuItems = {});
// A chip-based station (type 22, or 23 for a Tamblin): geometry, the packet type at the data-rate
// divisor (1000 / divisor samples a second).
Bytes vsdpStationDescriptor(uint8_t address, int deviceType = 22, int packetType = 3, int rateDivisor = 5);

// An IMU calibration image (revision 12) with a recognisable serial number.
Bytes imuCalibrationImage();

// Devices. NVRAM of the IMUs: the calibration image at 0 and the descriptor (if any) at
// descriptorAt (512, or 1536 for the second place).
StationDeviceConfig imuDevice(uint8_t address, const Bytes& descriptor = {}, int descriptorAt = 512);
// An old IMU (build 45) whose register 3 says 16 blocks although it has 2048 bytes.
StationDeviceConfig oldImuDevice(uint8_t address, const Bytes& descriptor = {}, int descriptorAt = 1536);
StationDeviceConfig corrinDevice(uint8_t address, const Bytes& descriptor = {});
StationDeviceConfig surmDevice(uint8_t address);
StationDeviceConfig urmDevice(uint8_t address);
StationDeviceConfig hubDevice(uint8_t address, int type = 9);
// Builds 99 (old protocol), 103 and 104 (imager type 20: 640 x 480).
StationDeviceConfig cameraDevice(uint8_t address, int build);
StationDeviceConfig tdelDevice(uint8_t address);
StationDeviceConfig dioDevice(uint8_t address);
StationDeviceConfig unknownDevice(uint8_t address, int type = 77);

// The Strixel chip (type 22, or 23 by register 0) with a descriptor in its NVRAM, booting fast.
// Power it from DTR with PtyStrixel::useAsLinePeer(true).
StrixelConfig vsdpChip(int deviceType, const Bytes& descriptor);

}  // namespace sim
