#pragma once

#include <cstdint>

// The chip's stream packets: header (address << 4) | 5, packet type, payload by type, and a
// zero-sum checksum. Fields are little-endian two's complement. Used by the data viewer, the
// boresight calibration and the simulated chip; no window code.

constexpr uint8_t VSDP_PKT_COMPACT = 1;
constexpr uint8_t VSDP_PKT_COMPACT_MAG = 2;
constexpr uint8_t VSDP_PKT_COMPENSATED = 3;
constexpr uint8_t VSDP_PKT_COMPENSATED_MAG = 4;
constexpr uint8_t VSDP_PKT_EULER = 5;
constexpr uint8_t VSDP_PKT_QUATERNION = 6;
constexpr uint8_t VSDP_PKT_ROTATION = 7;
constexpr uint8_t VSDP_PKT_COMP_MAG_EULER = 8;
constexpr uint8_t VSDP_PKT_COMP_MAG_QUAT = 9;
constexpr uint8_t VSDP_PKT_CUSTOM = 10;    // offered by the register help only; no length
constexpr uint8_t VSDP_PKT_FACTORY = 200;  // also 202, 203 and 204

constexpr int SX_MAX_PACKET = 1024;  // longest run CheckPacket looks at
constexpr int SX_MIN_PACKET = 3;     // header, type and checksum
constexpr int SX_CHANNELS = 50;
constexpr int SX_FBIT_BLOCK_SIZE = 32;  // registers 0-31, one bit per packet id

// Flags byte (types 3-9).
constexpr uint8_t SX_FLAG_MAG_AXIS_MASK = 0x03;  // 0 none, 1 X, 2 Y, 3 Z
constexpr uint8_t SX_FLAG_SIGN_MARK = 0x04;
constexpr uint8_t SX_FLAG_COUNTED = 0x08;
constexpr uint8_t SX_FLAG_FBIT = 0x10;

// Packet length by type, 0 for a type without one (0, 10-199, 201, 205-255).
int PacketLength(int type);

// The acceptance check: refuses a length below 3 or above 1024 before touching bytes, a wrong
// header or type byte; otherwise accepts when the length bytes sum to 0 modulo 256.
bool CheckPacket(const uint8_t* bytes, uint8_t header, int type, int length);

// Packet id and F-Bit: compact rule for types 1-2, byte 2 and flags bit 4 for types 3-9, byte 2
// and F-Bit 0 for types 200 and above, 0 and 0 otherwise. bytes holds at least 3 bytes, and the
// packet's full length for types 1-9.
void GetPacketIdAndFBit(const uint8_t* bytes, int type, uint8_t* id, int* fbit);

// The viewer state that decoding carries from packet to packet.
struct SxDecodeState {
    int32_t heldMag[3] = {0, 0, 0};  // last sample of each magnetometer axis
    int flagCount = 0;               // type 3 packets with flags bit 3 set
    int packetCounter = 0;           // decoded packets (downsampling)
};

// One decoded packet: the channel vector (counts) and the timestamp.
struct SxChannels {
    int32_t ch[SX_CHANNELS] = {};
    int timestamp = 0;
};

// Decodes a packet of its type's full length into out (all channels cleared first; types outside
// 1-9 only clear them), applies the held magnetometer rule and counts the packet.
void DecodePacket(const uint8_t* bytes, int type, SxDecodeState& state, SxChannels& out);

// The fields of a packet the simulated chip sends.
struct SxPacketFields {
    uint8_t id = 0;
    uint8_t flags = 0;  // bits 1:0 name the magnetometer axis carried
    uint16_t timestamp = 0;
    int32_t ch[SX_CHANNELS] = {};  // channel layout of DecodePacket; channels 6-8 magnetometer X, Y, Z
};

// Encodes a packet of type at address into out (room for PacketLength(type) bytes), checksum
// included; compact fields keep their low 10, 12 or 14 bits. Returns the length, 0 for a type
// without one.
int EncodePacket(int type, uint8_t address, const SxPacketFields& fields, uint8_t* out);
