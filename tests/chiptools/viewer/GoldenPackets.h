#pragma once
// The five packets of each type behind the text log's golden files, shared by the log's own test
// and the viewer's end-to-end test.
#include <cstdint>
#include <string>
#include <vector>

#include "devlib/vsdp/packets.h"

namespace viewertest {

inline constexpr int kGoldenAddress = 3;
inline constexpr int kGoldenRateDivisor = 10;        // 100 Hz
inline constexpr int kGoldenTemperatureCount = 431;  // 21.55 degrees C

// Packet n (0-4) of a type: ids 250-254, signs, compact widths and every magnetometer axis.
inline std::vector<uint8_t> GoldenPacket(int type, int n) {
    SxPacketFields f;
    f.id = static_cast<uint8_t>(250 + n);
    f.flags = static_cast<uint8_t>((n % 3) + 1);
    f.timestamp = static_cast<uint16_t>(1000 * n + 37);
    const int32_t base[13] = {120, -340, 55, -7, 260, -511, 3000, -1200, 450, 900, -640, 77, -30000};
    for (int c = 0; c < 13; ++c) f.ch[c] = base[c] * (n + 1) / 3;
    if (type == 6 || type == 9) {
        const int q = type == 6 ? 0 : 9;
        f.ch[q] = 32767 - 900 * n;
        f.ch[q + 1] = 800 * n;
        f.ch[q + 2] = -500 * n;
        f.ch[q + 3] = 300;
    }
    if (type == 7) {
        for (int c = 0; c < 9; ++c) f.ch[c] = (c % 4 == 0) ? 32767 - 1000 * n : 700 * n - 300 * c;
    }
    std::vector<uint8_t> bytes(SX_MAX_PACKET);
    bytes.resize(static_cast<size_t>(EncodePacket(type, kGoldenAddress, f, bytes.data())));
    return bytes;
}

inline std::string GoldenName(int type, bool raw) {
    return "textlog_type" + std::to_string(type) + (raw ? "_raw.txt" : "_units.txt");
}

inline std::string GoldenPath(int type, bool raw) {
    return std::string(TB_SOURCE_DIR) + "/tests/data/chiptools/viewer/" + GoldenName(type, raw);
}

}  // namespace viewertest
