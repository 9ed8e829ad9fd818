// Builds IMU calibration images of any revision (for the tests and the NVRAM of the simulated
// IMUs): fields by offset, then the enciphered region
// and the checksum, as the factory tool writes them.
#pragma once

#include <cstdint>
#include <vector>

#include "devlib/lebytes.h"

// The factory's TEA encipherment (32 rounds), little-endian words, the inverse of teaDecipher.
inline void teaEncipherWords(uint32_t* v, const uint32_t* k) {
    uint32_t v0 = v[0], v1 = v[1], sum = 0;
    for (int i = 0; i < 32; ++i) {
        sum += 0x9E3779B9;
        v0 += ((v1 << 4) + k[0]) ^ (v1 + sum) ^ ((v1 >> 5) + k[1]);
        v1 += ((v0 << 4) + k[2]) ^ (v0 + sum) ^ ((v0 >> 5) + k[3]);
    }
    v[0] = v0;
    v[1] = v1;
}

inline void teaEncipher(uint8_t* block, const uint8_t* key) {
    uint32_t v[2] = {leGetU32(block), leGetU32(block + 4)};
    uint32_t k[4] = {leGetU32(key), leGetU32(key + 4), leGetU32(key + 8), leGetU32(key + 12)};
    teaEncipherWords(v, k);
    lePutU32(block, v[0]);
    lePutU32(block + 4, v[1]);
}

struct CalLayout {
    int revision;
    int size;      // bytes of this block
    char rule;     // 'A' last byte is the sum, 'B' bytes 2.. sum to 0, 'C' stored length at 4
    int cipherAt;  // first enciphered byte (0: none)
    int cipherBlocks;
    int keyAt;
};

inline const CalLayout* calLayout(int revision) {
    static const CalLayout kLayouts[] = {
        {1, 9, 'A', 0, 0, 0},       {10, 193, 'A', 0, 0, 0},    {11, 193, 'A', 0, 0, 0},
        {12, 233, 'A', 0, 0, 0},    {13, 93, 'A', 0, 0, 0},     {20, 79, 'B', 0, 0, 0},
        {21, 79, 'B', 0, 0, 0},     {22, 69, 'B', 0, 0, 0},     {23, 97, 'A', 20, 5, 4},
        {24, 293, 'C', 32, 32, 16}, {25, 121, 'A', 20, 5, 4},   {26, 881, 'C', 44, 104, 28},
        {27, 89, 'B', 0, 0, 0},     {28, 501, 'C', 44, 57, 28}, {30, 373, 'C', 0, 0, 0},
        {31, 256, 'C', 0, 0, 0},
    };
    for (const auto& l : kLayouts) {
        if (l.revision == revision) return &l;
    }
    return nullptr;
}

class CalImage {
  public:
    explicit CalImage(int revision)
        : layout_(*calLayout(revision)), bytes_(static_cast<size_t>(layout_.size), 0) {
        lePutU16(&bytes_[0], 0xA5B4);
        lePutU16(&bytes_[2], static_cast<uint16_t>(revision));
        if (layout_.rule == 'C') lePutU32(&bytes_[4], static_cast<uint32_t>(layout_.size));
        for (int i = 0; i < 16 && layout_.cipherAt; ++i) {
            bytes_[static_cast<size_t>(layout_.keyAt + i)] = static_cast<uint8_t>(0x3C + 17 * i);
        }
    }

    CalImage& f(int o, float v) { return lePutFloat(at(o), v), *this; }
    CalImage& floats(int o, std::initializer_list<float> v) {
        for (float x : v) f(o, x), o += 4;
        return *this;
    }
    CalImage& s16(int o, int16_t v) { return lePutU16(at(o), static_cast<uint16_t>(v)), *this; }
    CalImage& u16(int o, uint16_t v) { return lePutU16(at(o), v), *this; }
    CalImage& u32(int o, uint32_t v) { return lePutU32(at(o), v), *this; }

    // The image as stored: enciphered region and checksum done.
    std::vector<uint8_t> bytes() const {
        std::vector<uint8_t> out = bytes_;
        for (int i = 0; i < layout_.cipherBlocks; ++i)
            teaEncipher(&out[layout_.cipherAt + 8 * i], &out[layout_.keyAt]);
        seal(out, layout_);
        return out;
    }

    // Makes the checksum of a stored image right again after an edit.
    static void seal(std::vector<uint8_t>& out, const CalLayout& l, size_t start = 0) {
        uint8_t* b = &out[start];
        unsigned sum = 0;
        if (l.rule == 'A') {
            for (int i = 0; i < l.size - 1; ++i) sum += b[i];
            b[l.size - 1] = static_cast<uint8_t>(sum);
        } else if (l.rule == 'B') {
            b[l.size - 1] = 0;
            for (int i = 2; i < l.size; ++i) sum += b[i];
            b[l.size - 1] = static_cast<uint8_t>(-sum);
        } else {
            uint32_t n = leGetU32(b + 4);
            int count =
                static_cast<int>(n < static_cast<uint32_t>(l.size) ? n : static_cast<uint32_t>(l.size)) - 1;
            for (int i = 0; i < count; ++i) sum += b[i];
            b[l.size - 1] = static_cast<uint8_t>(sum);
        }
    }

  private:
    uint8_t* at(int o) { return &bytes_[static_cast<size_t>(o)]; }

    CalLayout layout_;
    std::vector<uint8_t> bytes_;
};

// Date word with month, day and year packed as the devices store it.
inline uint32_t packedDate(int month, int day, int year) {
    return static_cast<uint32_t>(month) << 24 | static_cast<uint32_t>(day) << 16 |
           static_cast<uint32_t>(year);
}

// A revision 10 or 11 file: the first block followed by a revision 13 block.
inline std::vector<uint8_t> twoBlockFile(const CalImage& first, const CalImage& second) {
    std::vector<uint8_t> out = first.bytes();
    std::vector<uint8_t> tail = second.bytes();
    out.insert(out.end(), tail.begin(), tail.end());
    return out;
}
