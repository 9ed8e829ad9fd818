#pragma once

#include <memory>
#include <vector>

#include "sim/stations/stationdevice.h"

namespace sim {

// The radio side of a station bus. A receiver (type 14) is a device wired to the port: its
// radio version in register 9 (15 or 31 the older kind, 128 and 144 the two newer ones), its
// channel in register 8, its timer resolution in registers 12..13 (high first, 32 ns units) and
// its baud divider in register 11, whose write moves the receiver to the speed it names once it
// has answered. A transmitter is a linked device of type 16 at an even address with its link ID
// and its channel in register 7: it answers a broadcast ping (address 15) at its own address,
// takes a new address in register 2 after the write enable (register 4 bit 0x08), reports its
// battery to command 12 (registers 40 and 41: status and raw byte), and after command 7 with
// the sleep code hears nothing but command 15. The device behind a transmitter sits at its
// address + 1 with the same link ID. Beacon hubs (types 9 and 15) record each selection
// (command 15); a type 9 hub answers the query (command 14) with the mask it last took.

// Whether a linked frame reaches the device: with a receiver on the bus only a transmitter on
// the receiver's channel, and the device behind such a transmitter while it is awake; without one, every
// linked device (a station that models no receiver).
bool radioReaches(const std::vector<std::unique_ptr<StationDevice>>& devices, const StationDevice& device);

// Ready-made radio devices. A receiver of the radio version (128: kind 2048, 144: kind 4096,
// 31: kind 1024) on the channel, timer resolution 17 x 32 ns and the baud divider of 115200;
// a transmitter (build 50, same resolution, battery scale 70 in register 23); the device at a
// transmitter's address + 1 (an IMU unless another type is given).
StationDeviceConfig receiverDevice(uint8_t address, int version = 128, int channel = 3);
StationDeviceConfig transmitterDevice(uint8_t address, uint16_t linkId, int channel = 3, int kind = 2048);
StationDeviceConfig linkedDevice(uint8_t address, uint16_t linkId, int kind = 2048, int type = 1);

// The speed a device is heard at: a linked device's is that of the receiver, when there is one.
int radioSpeed(const std::vector<std::unique_ptr<StationDevice>>& devices, const StationDevice& device);

// What the transmitters pass on of a linked frame before any device takes it: a start (5) goes
// to the device behind the transmitter, which answers it itself; a keep-alive (15) to a pushing
// device behind goes on unanswered; a global start to the broadcast address (5, or 15 with
// entries) reaches the devices behind every transmitter on the receiver's channel and is answered
// once for the port (*answered, answer). True when the frame goes to no device itself.
bool relayRadioFrame(const std::vector<std::unique_ptr<StationDevice>>& devices,
                     const std::vector<uint8_t>& frame, double now, OutgoingFrame* answer, bool* answered);

}  // namespace sim
