#pragma once

#include <cstdint>

// Command codes of the station devices: the first byte of a command, which the frame builder
// puts in the low four bits of the address/command byte (frames.h). Codes 0..4 mean the same to
// every device; above them a code means what the kind of device it goes to makes of it, so one
// value carries a name for each kind below. Frames built in the Strixel chip's own protocol
// (types 22 and 23: the unlock, the NVRAM store, calibration blocks, the bootloader, streaming)
// use devlib/vsdp/vsdp.h's VSDP_CMD_* instead.

constexpr uint8_t DEVCORE_CMD_LAST = 15;  // the highest code the address/command byte holds

// Every device.
constexpr uint8_t DEVCORE_CMD_PING = 0;  // header-only reply; sent back to back, it stops a pushing device
constexpr uint8_t DEVCORE_CMD_GET_REGISTER = 1;  // register; one data byte back
constexpr uint8_t DEVCORE_CMD_SET_REGISTER = 2;  // register, value; header-only reply
constexpr uint8_t DEVCORE_CMD_READ_NVRAM = 3;    // address low byte, high byte, count 1..4
constexpr uint8_t DEVCORE_CMD_WRITE_NVRAM = 4;   // address low byte, high byte, count 1..4, the bytes

// IMUs, Corrin trackers and URMs: starts and sample reads.
constexpr uint8_t DEVCORE_CMD_START = 5;          // polled IMU start, pushed start, a port's global IMU start
constexpr uint8_t DEVCORE_CMD_READ_IMU = 6;       // one sample with the IMU map
constexpr uint8_t DEVCORE_CMD_CORRIN_START = 11;  // a Corrin tracker's polled start
constexpr uint8_t DEVCORE_CMD_CORRIN_READ_IMU = 13;  // a Corrin tracker's IMU sample
constexpr uint8_t DEVCORE_CMD_CORRIN_READ_URM = 14;  // its URM sample; also its joystick read
// Window start, window length, (channel A << 4) | channel B, the start counter of a linked
// device, the aux bytes; also a port's global URM start, its entries packed behind the code.
constexpr uint8_t DEVCORE_CMD_URM_START = 15;
// Resent while a device with its acknowledgements on pushes its data; the second goes to the
// receiver of a radio device when that receiver acknowledges.
constexpr uint8_t DEVCORE_CMD_KEEP_ALIVE = 14;
constexpr uint8_t DEVCORE_CMD_RECEIVER_KEEP_ALIVE = 15;

// What the frame of a pushing Corrin tracker carries, by the code in its echo byte.
constexpr uint8_t DEVCORE_PUSH_CORRIN_BOTH = 10;  // an IMU and a URM sample together
constexpr uint8_t DEVCORE_PUSH_CORRIN_IMU = 13;
constexpr uint8_t DEVCORE_PUSH_CORRIN_URM = 14;

// Radio receivers (type 14) and transmitters (type 16). The 16-bit writes carry the register,
// then the value high byte first; the reads answer b0, the high byte and the low byte.
constexpr uint8_t DEVCORE_CMD_SLEEP = 7;  // a transmitter, followed by the 4-byte sleep code
constexpr uint8_t DEVCORE_CMD_SET_TX_REGISTER16 = 10;
constexpr uint8_t DEVCORE_CMD_GET_TX_REGISTER16 = 11;
constexpr uint8_t DEVCORE_CMD_GET_RX_REGISTER16 = 12;
constexpr uint8_t DEVCORE_CMD_SET_RX_REGISTER16 = 13;
constexpr uint8_t DEVCORE_CMD_GET_BATTERY = 12;  // a transmitter's battery items (its link map)
constexpr uint8_t DEVCORE_CMD_WAKE = 15;  // a sleeping transmitter, or all on a port at its broadcast address

// Hubs.
constexpr uint8_t DEVCORE_CMD_QUERY_BEACONS = 14;  // three mask bytes back
// Type 9: three mask bytes; type 15: four beacon indexes; a first-generation beacon: its ID low
// byte, high byte and 128.
constexpr uint8_t DEVCORE_CMD_SELECT_BEACONS = 15;

// Cameras.
constexpr uint8_t DEVCORE_CMD_CAMERA_SAVE_NVRAM = 14;  // ends an NVRAM write
constexpr uint8_t DEVCORE_CMD_CAMERA_OPERATION = 15;   // 16-bit operation code and parameter words

// PSECs.
constexpr uint8_t DEVCORE_CMD_PSEC_SET_STATE = 15;  // the 32-bit state, lowest byte first
