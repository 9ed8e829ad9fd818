// Decoding of the chip's stream packets into SxData (counts, no scaling).
#include "sample/StrixelDecode.h"

namespace {

// Packet length by type 1-9.
constexpr int _packetLen[9] = {15, 17, 19, 21, 13, 15, 25, 27, 29};

// The pointer and offset form lets the decoders quote byte positions of the whole packet, counted
// from its first byte.
int16_t _le16(const uint8_t* p, int offset) {
    return sxLittleEndian16(p + offset);
}

// Bits n-1:0 of word taken as a signed n-bit number.
int16_t _signExtend(uint16_t word, int bits) {
    const uint16_t mask = static_cast<uint16_t>((1u << bits) - 1);
    // The mask drops the bits above the field, where the compact packets keep other data. With 10
    // bits, 0x03FF is 1023, has bit 9 set and becomes 1023 - 1024 = -1, while 0x01FF stays 511.
    const uint16_t sign = static_cast<uint16_t>(1u << (bits - 1));
    const int value = word & mask;
    return static_cast<int16_t>((value & sign) ? value - (1 << bits) : value);
}

void _decodeCompact(const uint8_t* b, SxData* out) {
    // The values fill only the low 10 or 12 bits of their words; id, flags and timestamp are
    // gathered from the bits left above them.
    out->id = static_cast<uint8_t>((b[3] & 0xF0) | (b[5] >> 4));
    out->flags = static_cast<uint8_t>(((b[3] << 4) & 0xC0) | ((b[5] << 2) & 0x30) | (b[7] & 0x0C));
    // One nibble per word, highest first: high nibbles 1, 2, 3 and 4 in bytes 7, 9, 11 and 13 give
    // 0x1234.
    out->timestamp =
        static_cast<int16_t>(((b[7] & 0xF0) << 8) | ((b[9] & 0xF0) << 4) | (b[11] & 0xF0) | (b[13] >> 4));
    for (int i = 0; i < 3; ++i) {
        out->deltaV[i] = _signExtend(static_cast<uint16_t>(_le16(b, 2 + 2 * i)), 10);
        out->deltaTheta[i] = _signExtend(static_cast<uint16_t>(_le16(b, 8 + 2 * i)), 12);
    }
    // Type 1 carries no magnetometer value: mag keeps the caller's value and flag bits 1:0 stay 0,
    // meaning no axis.
    if (b[1] == 2) {
        out->mag = _signExtend(static_cast<uint16_t>(_le16(b, 14)), 14);
        out->flags = static_cast<uint8_t>(out->flags | (b[15] >> 6));
    }
}

void _readVector(const uint8_t* b, int offset, int16_t* values, int count) {
    for (int i = 0; i < count; ++i) values[i] = _le16(b, offset + 2 * i);
}

void _decodeFull(const uint8_t* b, SxData* out) {
    const int type = b[1];
    out->id = b[2];
    out->flags = b[3];
    out->timestamp = _le16(b, 4);
    if (type == 3 || type == 4 || type == 8 || type == 9) {
        _readVector(b, 6, out->deltaV, 3);
        _readVector(b, 12, out->deltaTheta, 3);
    }
    if (type == 4 || type == 8 || type == 9) out->mag = _le16(b, 18);
    if (type == 5) _readVector(b, 6, out->euler, 3);
    if (type == 6) _readVector(b, 6, out->quaternion, 4);
    if (type == 7) {
        // Rows lie 6 bytes apart, starting at bytes 6, 12 and 18.
        for (int r = 0; r < 3; ++r) _readVector(b, 6 + 6 * r, out->rotation[r], 3);
    }
    if (type == 8) _readVector(b, 20, out->euler, 3);
    if (type == 9) _readVector(b, 20, out->quaternion, 4);
}

}  // namespace

int sxPacketLength(int type) {
    return type >= 1 && type <= 9 ? _packetLen[type - 1] : 0;
}

int sxDecodePacket(const uint8_t* packet, SxData* out) {
    out->type = packet[1];
    // The type is already stored in out when an unknown one is refused.
    if (sxPacketLength(out->type) == 0) return 0;
    if (out->type <= 2) {
        _decodeCompact(packet, out);
    } else {
        _decodeFull(packet, out);
    }
    return 1;
}

int16_t sxLittleEndian16(const uint8_t* bytes) {
    return static_cast<int16_t>(bytes[0] | (bytes[1] << 8));
}

int32_t sxLittleEndian32(const uint8_t* bytes) {
    // The bytes are widened to unsigned first, because shifting a promoted int by 24 could reach
    // its sign bit.
    return static_cast<int32_t>(static_cast<uint32_t>(bytes[0]) | (static_cast<uint32_t>(bytes[1]) << 8) |
                                (static_cast<uint32_t>(bytes[2]) << 16) |
                                (static_cast<uint32_t>(bytes[3]) << 24));
}
