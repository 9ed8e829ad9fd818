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

// The hardware revision and number: a written value takes effect after a power cycle.
bool takesEffectAfterPowerCycle(uint8_t reg);

}  // namespace sim
