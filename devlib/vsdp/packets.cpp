/*
 * Turns the chip's stream packets into channel counts and back. DecodePacket checks nothing
 * itself, so CheckPacket must have accepted the bytes, with the length PacketLength gives for the
 * type. EncodePacket writes the same layouts for the simulated chip, so a layout change has to be
 * made on both sides. A packet brings at most one magnetometer axis; the caller's SxDecodeState
 * keeps the others, so use one state per stream and feed it in arrival order.
 */
#include "devlib/vsdp/packets.h"

#include <algorithm>
#include <iterator>

#include "devlib/devcore/devcore.h"

namespace {

// Flipping the sign bit and then subtracting its weight gives the signed value: with 10 bits,
// 0x3FF becomes 0x1FF - 0x200 = -1. Higher bits are masked off, so callers may pass a whole word;
// bits must be 1 to 31.
int32_t signExtend(uint32_t value, int bits) {
    const uint32_t mask = (1u << bits) - 1;
    value &= mask;
    const uint32_t sign = 1u << (bits - 1);
    return static_cast<int32_t>(value ^ sign) - static_cast<int32_t>(sign);
}

uint16_t le16(const uint8_t* b, int offset) {
    return static_cast<uint16_t>(b[offset] | (b[offset + 1] << 8));
}

int32_t s16(const uint8_t* b, int offset) {
    return static_cast<int16_t>(le16(b, offset));
}

void put16(uint8_t* b, int offset, uint32_t v) {
    b[offset] = static_cast<uint8_t>(v & 0xFF);
    b[offset + 1] = static_cast<uint8_t>((v >> 8) & 0xFF);
}

bool isCompact(int type) {
    return type == VSDP_PKT_COMPACT || type == VSDP_PKT_COMPACT_MAG;
}
bool isFull(int type) {
    return type >= VSDP_PKT_COMPENSATED && type <= VSDP_PKT_COMP_MAG_QUAT;
}
bool hasDeltas(int type) {
    return isCompact(type) || type == 3 || type == 4 || type == 8 || type == 9;
}
bool hasMag(int type) {
    return type == 2 || type == 4 || type == 8 || type == 9;
}

// Replaces the held value of the axis that arrived, then outputs all three. Axis 2 with sample 50
// changes only heldMag[1]; axis 0 changes nothing, yet channels 6 to 8 are still filled.
void applyHeldMag(int axis, int32_t sample, SxDecodeState& state, SxChannels& out) {
    if (axis >= 1 && axis <= 3) state.heldMag[axis - 1] = sample;
    for (int i = 0; i < 3; ++i) out.ch[6 + i] = state.heldMag[i];
}

}  // namespace

// Types 3 to 9 add up as 6 leading bytes, 2 per value and 1 checksum: type 8 is 6 + 2 * (6 + 1 +
// 3) + 1 = 27.
int PacketLength(int type) {
    switch (type) {
        case 1:
            return 15;
        case 2:
            return 17;
        case 3:
            return 19;
        case 4:
            return 21;
        case 5:
            return 13;
        case 6:
            return 15;
        case 7:
            return 25;
        case 8:
            return 27;
        case 9:
            return 29;
        case 200:
            return 43;
        case 202:
            return 51;
        case 203:
            return 83;
        case 204:
            return 59;
        default:
            return 0;
    }
}

bool CheckPacket(const uint8_t* bytes, uint8_t header, int type, int length) {
    if (bytes == nullptr || length < SX_MIN_PACKET || length > SX_MAX_PACKET) return false;
    if (bytes[0] != header || bytes[1] != static_cast<uint8_t>(type)) return false;
    return devcoreFrameChecksum(bytes, length) == 0;
}

void GetPacketIdAndFBit(const uint8_t* bytes, int type, uint8_t* id, int* fbit) {
    uint8_t i = 0;
    int f = 0;
    if (isCompact(type)) {
        // The id is split over the top nibbles of the first two words: 0xA7 has A in byte 3 and 7
        // in byte 5. Flags bit 4 lands in bit 2 of byte 5.
        i = static_cast<uint8_t>((bytes[3] & 0xF0) | (bytes[5] >> 4));
        f = (bytes[5] >> 2) & 1;
    } else if (isFull(type)) {
        i = bytes[2];
        f = (bytes[3] & SX_FLAG_FBIT) ? 1 : 0;
    } else if (type >= 200) {
        i = bytes[2];
    }
    if (id) *id = i;
    if (fbit) *fbit = f;
}

void DecodePacket(const uint8_t* bytes, int type, SxDecodeState& state, SxChannels& out) {
    std::fill(std::begin(out.ch), std::end(out.ch), 0);
    // Counted before the type test, so packets of other types count too; for those the timestamp
    // stays as the caller left it.
    ++state.packetCounter;
    if (type < 1 || type > 9) return;

    if (isCompact(type)) {
        // The four timestamp nibbles sit on top of words 2 to 5: 0x1234 is read as 0x1000 | 0x200
        // | 0x30 | 4.
        out.timestamp =
            ((bytes[7] & 0xF0) << 8) | ((bytes[9] & 0xF0) << 4) | (bytes[11] & 0xF0) | (bytes[13] >> 4);
        for (int i = 0; i < 3; ++i) {
            out.ch[3 + i] = signExtend(le16(bytes, 2 + 2 * i), 10);  // delta V
            out.ch[i] = signExtend(le16(bytes, 8 + 2 * i), 12);      // delta theta
        }
        if (type == VSDP_PKT_COMPACT_MAG) {
            const uint16_t w14 = le16(bytes, 14);
            applyHeldMag(w14 >> 14, signExtend(w14, 14), state, out);
        }
        // Bytes 3 to 5 hold packed fields in compact packets, so the full layout below must not be
        // applied to them.
        return;
    }

    const uint8_t flags = bytes[3];
    out.timestamp = le16(bytes, 4);
    if (hasDeltas(type)) {
        for (int i = 0; i < 3; ++i) {
            out.ch[3 + i] = s16(bytes, 6 + 2 * i);  // delta V
            out.ch[i] = s16(bytes, 12 + 2 * i);     // delta theta
        }
    }
    if (hasMag(type)) applyHeldMag(flags & SX_FLAG_MAG_AXIS_MASK, s16(bytes, 18), state, out);
    switch (type) {
        case VSDP_PKT_COMPENSATED:
            if (flags & SX_FLAG_COUNTED) ++state.flagCount;
            break;
        case VSDP_PKT_EULER:
            for (int i = 0; i < 3; ++i) out.ch[i] = s16(bytes, 6 + 2 * i);
            break;
        case VSDP_PKT_QUATERNION:
            for (int i = 0; i < 4; ++i) out.ch[i] = s16(bytes, 6 + 2 * i);
            break;
        case VSDP_PKT_ROTATION:
            for (int i = 0; i < 9; ++i) out.ch[i] = s16(bytes, 6 + 2 * i);
            break;
        case VSDP_PKT_COMP_MAG_EULER:
            // Attitude starts at channel 9 here because the deltas and the magnetometer take 0 to
            // 8.
            for (int i = 0; i < 3; ++i) out.ch[9 + i] = s16(bytes, 20 + 2 * i);
            break;
        case VSDP_PKT_COMP_MAG_QUAT:
            for (int i = 0; i < 4; ++i) out.ch[9 + i] = s16(bytes, 20 + 2 * i);
            break;
        default:
            break;
    }
}

int EncodePacket(int type, uint8_t address, const SxPacketFields& f, uint8_t* out) {
    const int length = PacketLength(type);
    if (length == 0) return 0;
    std::fill(out, out + length, 0);
    out[0] = static_cast<uint8_t>(((address & 0x0F) << 4) | 5);
    out[1] = static_cast<uint8_t>(type);
    const int axis = f.flags & SX_FLAG_MAG_AXIS_MASK;
    const int32_t magSample = axis ? f.ch[6 + axis - 1] : 0;

    if (isCompact(type)) {
        const uint32_t id = f.id, fl = f.flags, ts = f.timestamp;
        // Flags bits 7 to 2 go out in pairs above the delta V fields; bits 1 and 0 travel only as
        // the axis in type 2's extra word. Masking keeps the low bits of a negative count, so a
        // delta V of -1 is sent as 0x3FF.
        const uint32_t words[6] = {
            ((id >> 4) << 12) | (((fl >> 6) & 3) << 10) | (f.ch[3] & 0x3FF),
            ((id & 0xF) << 12) | (((fl >> 4) & 3) << 10) | (f.ch[4] & 0x3FF),
            ((ts >> 12) << 12) | (((fl >> 2) & 3) << 10) | (f.ch[5] & 0x3FF),
            (((ts >> 8) & 0xF) << 12) | (f.ch[0] & 0xFFF),
            (((ts >> 4) & 0xF) << 12) | (f.ch[1] & 0xFFF),
            ((ts & 0xF) << 12) | (f.ch[2] & 0xFFF),
        };
        for (int i = 0; i < 6; ++i) put16(out, 2 + 2 * i, words[i]);
        if (type == VSDP_PKT_COMPACT_MAG)
            put16(out, 14, (static_cast<uint32_t>(axis) << 14) | (magSample & 0x3FFF));
    } else if (isFull(type)) {
        out[2] = f.id;
        out[3] = f.flags;
        put16(out, 4, f.timestamp);
        if (hasDeltas(type)) {
            for (int i = 0; i < 3; ++i) {
                put16(out, 6 + 2 * i, static_cast<uint32_t>(f.ch[3 + i]));
                put16(out, 12 + 2 * i, static_cast<uint32_t>(f.ch[i]));
            }
        }
        if (hasMag(type)) put16(out, 18, static_cast<uint32_t>(magSample));
        const int count = type == 5 ? 3 : type == 6 ? 4 : type == 7 ? 9 : 0;
        for (int i = 0; i < count; ++i) put16(out, 6 + 2 * i, static_cast<uint32_t>(f.ch[i]));
        const int tail = type == 8 ? 3 : type == 9 ? 4 : 0;
        for (int i = 0; i < tail; ++i) put16(out, 20 + 2 * i, static_cast<uint32_t>(f.ch[9 + i]));
    } else {
        // Factory packets: the id, then raw channels as they fit.
        out[2] = f.id;
        // The bound keeps both bytes of a channel ahead of the checksum: type 200, 43 bytes long,
        // takes 19 channels in bytes 3 to 40 and leaves byte 41 zero.
        for (int i = 0, off = 3; off + 1 < length - 1 && i < SX_CHANNELS; ++i, off += 2)
            put16(out, off, static_cast<uint32_t>(f.ch[i]));
    }
    out[length - 1] = devcoreFrameChecksum(out, length - 1);
    return length;
}
