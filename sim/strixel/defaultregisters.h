#pragma once

#include <array>
#include <cstdint>

namespace sim {

// The factory register image of a believable chip: type 22, firmware 1.52, serial number
// 0095757, calibrated 06/12/2025, 25.0 degrees C, address 0, 115200 baud, 100 Hz, packet type 3,
// identity boresight and soft-iron matrices, no error flags.
std::array<uint8_t, 256> defaultStrixelRegisters();

// The registers the register map marks "(Read)": identity, state, measurements, test results and
// calibration records. A write to one is acknowledged and changes nothing.
bool isReadOnlyRegister(uint8_t reg);
// The factory registers: the maker writes them once the unlock key has opened them.
bool isFactoryRegister(uint8_t reg);

// What a Tamblin (type 23) takes only while unlocked: its identity, maker letters, compass
// calibration and records (4-7, 12-13, 62-93, 144-151, 158), and bits 28-31 of the custom
// packet word (the high nibble of register 35).
bool isTamblinLockedRegister(uint8_t reg);
constexpr uint8_t kTamblinLockedCustomBits = 0xF0;  // of register 35

// The hardware revision and number: a written value takes effect after a power cycle.
bool takesEffectAfterPowerCycle(uint8_t reg);

}  // namespace sim
