// Little-endian getters and setters for the device data formats (calibration images, camera
// blocks, station descriptors, frames). Every multi-byte value on a device is stored low byte
// first; these assemble and split values byte by byte, so they are right on any host and
// never read unaligned memory.
#pragma once

#include <bit>
#include <cstdint>

// The unsigned 16-bit value at p (p[0] low byte).
inline uint16_t leGetU16(const uint8_t* p) {
    return static_cast<uint16_t>(p[0] | (p[1] << 8));
}

// The two's-complement signed 16-bit value at p.
inline int16_t leGetS16(const uint8_t* p) {
    return static_cast<int16_t>(leGetU16(p));
}

// The unsigned 32-bit value at p.
inline uint32_t leGetU32(const uint8_t* p) {
    return static_cast<uint32_t>(p[0]) | (static_cast<uint32_t>(p[1]) << 8) |
           (static_cast<uint32_t>(p[2]) << 16) | (static_cast<uint32_t>(p[3]) << 24);
}

// The IEEE 754 single-precision value whose bits are stored at p.
inline float leGetFloat(const uint8_t* p) {
    return std::bit_cast<float>(leGetU32(p));
}

// Stores v at p, low byte first.
inline void lePutU16(uint8_t* p, uint16_t v) {
    p[0] = static_cast<uint8_t>(v);
    p[1] = static_cast<uint8_t>(v >> 8);
}

// Stores v at p, low byte first.
inline void lePutU32(uint8_t* p, uint32_t v) {
    for (int i = 0; i < 4; ++i) p[i] = static_cast<uint8_t>(v >> (8 * i));
}

// Stores the bits of the single-precision value v at p, low byte first.
inline void lePutFloat(uint8_t* p, float v) {
    lePutU32(p, std::bit_cast<uint32_t>(v));
}
