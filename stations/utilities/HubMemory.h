#pragma once
// The hub tests' memory check: eight bytes read at an address that moves on by one each pass.
#include <cstdint>

inline constexpr int kHubMemoryBytes = 8;
inline constexpr int kLastHubMemoryAddress = 10;

// The address after this one: 0, 1, ..., 10, then 0 again.
constexpr int NextHubMemoryAddress(int address) {
    return address + 1 > kLastHubMemoryAddress ? 0 : address + 1;
}

// "HUB MEMORY MATH OUTPUT": 5 x byte 4 + bytes 3, 2, 1 and 0 + 5, bytes unsigned.
constexpr int HubMemorySum(const uint8_t (&b)[kHubMemoryBytes]) {
    return 5 * b[4] + b[3] + b[2] + b[1] + b[0] + 5;
}
