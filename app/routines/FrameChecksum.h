#pragma once

#include <cstdint>

// The zero-sum checksum of chip command frames, replies and stream packets.

// Writes into the last of the length bytes the value that makes all length bytes sum to 0
// modulo 256. A length below 1 writes nothing.
void SetFrameChecksum(uint8_t* frame, int length);

// True when the length bytes sum to 0 modulo 256; false for a length below 1.
bool IsFrameChecksumValid(const uint8_t* frame, int length);
