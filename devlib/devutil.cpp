#include "devlib/devutil.h"

#include <cstddef>
#include <cstdio>
#include <string>

#include "devlib/cfgfile.h"
#include "platform/writefile.h"

namespace {

constexpr const char* kHardwareCfg = "hardware.cfg";
// The largest record kept in such a file, a 512-byte station descriptor, takes 1.6 KB as written.
constexpr size_t kHexFileMaxBytes = 64 * 1024;

}  // namespace

int devutilBeaconId(int id, uint8_t* mask, int* port, int* hub, int* tens, int* units) {
    int t = (id % 100) / 10;
    int u = id % 10;
    if (port) *port = id / 10000;
    if (hub) *hub = (id % 10000) / 100;
    if (tens) *tens = t;
    if (units) *units = u;
    bool valid = t >= 1 && t <= 7 && u >= 1 && u <= 3;
    if (mask) {
        mask[0] = mask[1] = mask[2] = 0;
        if (valid) {
            int bit = 3 * (t - 1) + (u - 1);
            mask[bit / 8] = static_cast<uint8_t>(mask[bit / 8] | (1u << (bit % 8)));
        }
    }
    return valid ? 1 : 0;
}

void devutilBeaconList(const uint8_t* mask, int port, int hub, int* count, int* ids) {
    int n = 0;
    for (int i = 0; i < DEVUTIL_BEACONS_PER_HUB; ++i) {
        if (mask[i / 8] & (1u << (i % 8)))
            ids[n++] = port * 10000 + hub * 100 + 10 * (i / 3 + 1) + (i % 3 + 1);
    }
    if (count) *count = n;
}

int devutilWriteHexBytes(const char* path, int n, const uint8_t* bytes) {
    std::string text;
    for (int i = 0; i < n; ++i) {
        char group[4];
        std::snprintf(group, sizeof group, "%02x ", bytes[i]);
        text += group;
        if (i % 8 == 7) text += '\n';
    }
    // Written whole: a cache that cannot be written keeps what it held.
    return platform::writeWholeFile(path, text.data(), text.size()) == platform::WriteOutcome::Written ? 1
                                                                                                       : 0;
}

namespace {

int hexDigit(int c) {
    if (c >= '0' && c <= '9') return c - '0';
    if (c >= 'a' && c <= 'f') return c - 'a' + 10;
    if (c >= 'A' && c <= 'F') return c - 'A' + 10;
    return -1;
}

bool isSpace(int c) {
    return c == ' ' || c == '\t' || c == '\n' || c == '\r' || c == '\v' || c == '\f';
}

}  // namespace

int devutilReadHexBytes(const char* path, int maxN, uint8_t* buffer, int* count) {
    int stored = 0;
    // A FIFO or folder in a cache file's place, or a file over the limit, is not used, as a file
    // that does not read.
    FILE* f = platform::openStreamForReading(path, kHexFileMaxBytes);
    if (!f) {
        if (count) *count = 0;
        return 0;
    }
    int c = fgetc(f);
    while (stored < maxN) {
        while (c != EOF && isSpace(c)) c = fgetc(f);
        // An optional sign, as the C library's hexadecimal read takes it: "-1" reads as FF.
        const bool negative = c == '-';
        if (c == '-' || c == '+') c = fgetc(f);
        if (hexDigit(c) < 0) break;
        // Only the low 8 bits are kept, so a long run of digits cannot overflow.
        unsigned value = 0;
        if (c == '0') {
            // A 0x prefix, as the C library's hexadecimal read takes it: "0x" alone reads as 0.
            c = fgetc(f);
            if (c == 'x' || c == 'X') c = fgetc(f);
        }
        for (int d; (d = hexDigit(c)) >= 0; c = fgetc(f))
            value = ((value << 4) | static_cast<unsigned>(d)) & 0xFF;
        buffer[stored++] = static_cast<uint8_t>(negative ? 0x100 - value : value);
    }
    fclose(f);
    if (count) *count = stored;
    return 1;
}

int devutilScaleAxis(int value, double gain, int deadBand) {
    const int centre = 127;
    int hi = centre + deadBand;
    int lo = centre - deadBand;
    int r;
    if (value > hi && value >= lo) {
        r = static_cast<int>(gain * (value - hi) + centre);
    } else if (value < lo) {
        r = static_cast<int>(gain * (value - lo) + centre);
    } else {
        return centre;
    }
    if (r >= 255) return 255;
    if (r <= 0) return 0;
    return r;
}

uint16_t devutilCrc16(int length, const uint8_t* bytes) {
    // Direct polynomial division: the message and then two zero bytes are shifted through.
    uint16_t reg = 0;
    auto shiftIn = [&reg](uint8_t byte) {
        for (int bit = 7; bit >= 0; --bit) {
            bool top = reg & 0x8000;
            reg = static_cast<uint16_t>((reg << 1) | ((byte >> bit) & 1));
            if (top) reg ^= 0x8005;
        }
    };
    for (int i = 0; i < length; ++i) shiftIn(bytes[i]);
    shiftIn(0);
    shiftIn(0);
    return reg;
}

int devutilCrc16Check(const uint8_t* bytes, int length) {
    return devutilCrc16(length, bytes) == 0 ? 1 : 0;
}

int devutilReadDioSection(DioSettings* settings) {
    static const CfgKey kDioKeys[] = {
        {offsetof(DioSettings, dioDriver), "dioDriver", 1, 0},
        {offsetof(DioSettings, dioPciAuto), "dioPciAuto", 1, 0},
        {offsetof(DioSettings, dioBaseAddr), "dioBaseAddr", 1, 0},
        {offsetof(DioSettings, dioOutputShift), "dioOutputShift", 1, 0},
        {offsetof(DioSettings, dioPort), "dioPort", 1, 0},
        {-1, nullptr, 0, 0},
    };
    CfgKeyTable table{};
    table.lists[2] = kDioKeys;
    if (!cfgfileOpen(kHardwareCfg)) return 0;
    int found = cfgfileReadSection("DIO", &table, settings);
    cfgfileClose();
    return found;
}

int devutilReadSdpSection(int* sdpHardware) {
    static const CfgKey kSdpKeys[] = {{0, "sdpHardware", 1, 0}, {-1, nullptr, 0, 0}};
    CfgKeyTable table{};
    table.lists[2] = kSdpKeys;
    *sdpHardware = 0;
    int32_t value = 0;
    if (!cfgfileOpen(kHardwareCfg)) return 0;
    int found = cfgfileReadSection("SDP", &table, &value);
    cfgfileClose();
    *sdpHardware = value;
    return found;
}
