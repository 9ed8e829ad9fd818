#pragma once

#include <array>
#include <cstdint>

namespace sim {

// The factory register image of a believable chip: type 22, firmware 1.52, serial number
// 0095757, calibrated 06/12/2025, 25.0 degrees C, address 0, 115200 baud, 100 Hz, packet type 3,
// identity boresight and soft-iron matrices, no error flags.
std::array<uint8_t, 256> defaultStrixelRegisters();

}  // namespace sim
