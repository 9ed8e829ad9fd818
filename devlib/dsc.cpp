/*
 * Turns a station descriptor into station and device data by moving a cursor over its bytes. The
 * layout fixes the order of steps: header, station type, device entries, then the device-info
 * sections, which are parsed or stepped over. An item carries its type in byte 0 and its full
 * length in byte 1, so unknown items can be skipped. Item payloads are decoded by dscDecodeItem,
 * while bounds are checked here before a byte is read. Failures share one message buffer.
 */
#include "devlib/dsc.h"

#include <cstdarg>
#include <cstdio>
#include <cstring>

#include "devlib/devutil.h"
#include "devlib/dsc_message.h"
#include "devlib/lebytes.h"
#include "devlib/osutil.h"

namespace {

constexpr uint16_t kMagic = 0xBEEF;
// Two magic bytes, the header length byte and the two-byte total length.
constexpr int kMinHeader = 5;
constexpr uint8_t kStationTypeItem = 1;
constexpr uint8_t kDeviceEntryItem = 2;
constexpr uint8_t kInfoStart = 3;
constexpr uint8_t kEndWithMap = 4;
constexpr uint8_t kEndOfSection = 255;
constexpr int kNameLength = 20;

char g_message[256];

// Only the two end bytes end the items; any other byte starts an item, stepped over when no
// table knows it (types below 16 too).
bool isItemType(uint8_t b) {
    return b != kEndWithMap && b != kEndOfSection;
}

// Applied by readMap to directly attached devices; other attachments keep these two ids.
bool droppedForDirect(uint16_t id) {
    return id == 0x0241 || id == 0x0129;
}

}  // namespace

// Returns 0 so that a parser can fail and report in one return statement. The text replaces the
// previous one, which also changes what a pointer from dscLastError() shows.
int dscFail(const char* format, ...) {
    va_list args;
    va_start(args, format);
    vsnprintf(g_message, sizeof g_message, format, args);
    va_end(args);
    size_t len = std::strlen(g_message);
    if (len >= 2 && g_message[len - 1] != '\n') {
        // A text cut to 255 characters has no room left, so its last character gives way to the
        // line feed and the terminator stays at index 255.
        if (len == sizeof g_message - 1) --len;
        g_message[len] = '\n';
        g_message[len + 1] = '\0';
    }
    osutilLog(g_message);
    return 0;
}

const char* dscLastError() {
    return g_message;
}

uint16_t dscGetU16(const uint8_t* p) {
    return leGetU16(p);
}
uint32_t dscGetU32(const uint8_t* p) {
    return leGetU32(p);
}

// For the bytes EF BE 05 40 00 the magic matches, the header is 5 bytes long and the total is 64.
// The cursor moves by the header's own length, so a longer header is stepped over whole.
int dscParseHeader(const uint8_t** cursor, const uint8_t* end, int* totalLength) {
    const uint8_t* p = *cursor;
    if (end - p < 2 || dscGetU16(p) != kMagic) return DSC_NOT_FOUND;
    if (end - p < 3) return dscFail("Descriptor overrun in header");
    int headerLength = p[2];
    if (headerLength < kMinHeader) return dscFail("Descriptor header too short");
    if (end - p < headerLength) return dscFail("Descriptor overrun in header");
    int total = leGetS16(p + 3);
    *totalLength = total;
    *cursor = p + headerLength;
    if (total < 0 || total > DSC_MAX_LENGTH) return dscFail("Descriptor length out of range");
    return 1;
}

// The length counts the type, length and code bytes, so the name has length - 3 bytes: an item of
// length 9 gives up to 6 characters, one of length 30 is cut from 27 to 20. A zero byte ends the
// name early, and the cursor still moves by the full length.
int dscParseStationType(const uint8_t** cursor, const uint8_t* end, int* typeCode, char* name) {
    const uint8_t* p = *cursor;
    if (end - p < 1) return dscFail("Descriptor overrun in station type");
    if (p[0] != kStationTypeItem) return dscFail("Station type descriptor item not found");
    if (end - p < 2) return dscFail("Descriptor overrun in station type");
    int length = p[1];
    if (length < 4) return dscFail("Station type descriptor item too short");
    if (end - p < length) return dscFail("Descriptor overrun in station type");
    *typeCode = p[2];
    int room = length - 3 < kNameLength ? length - 3 : kNameLength;
    int n = 0;
    while (n < room && p[3 + n] != 0) {
        name[n] = static_cast<char>(p[3 + n]);
        ++n;
    }
    name[n] = '\0';
    *cursor = p + length;
    return 1;
}

int dscIsDeviceInfoStart(const uint8_t* cursor, const uint8_t* end) {
    return cursor < end && *cursor == kInfoStart ? 1 : 0;
}

int dscParseDeviceEntry(const uint8_t** cursor, const uint8_t* end, int* deviceType, int* address,
                        int* extra) {
    const uint8_t* p = *cursor;
    if (end - p < 1) return dscFail("Descriptor overrun in device list");
    if (p[0] != kDeviceEntryItem) {
        dscFail("Unknown item in device list in descriptor");
        // The cursor stays on the foreign item, so the caller can go on from there when the device
        // list has ended.
        return DSC_NOT_FOUND;
    }
    if (end - p < 2) return dscFail("Descriptor overrun in device list");
    int length = p[1];
    if (length < 4) return dscFail("Device list descriptor item too short");
    if (end - p < length) return dscFail("Descriptor overrun in device list");
    *deviceType = p[2];
    *address = p[3];
    if (length > 4 && extra) *extra = p[4];
    *cursor = p + length;
    return 1;
}

namespace {

// Reads the map after end byte 4 up to its terminating 255; p is left on the 255.
int readMap(const uint8_t*& p, const uint8_t* end, int attachment, uint16_t* map, int* mapCount,
            bool skipping) {
    int count = 0;
    while (true) {
        if (p >= end) {
            return dscFail(skipping ? "Descriptor overrun in skipped device map"
                                    : "Descriptor overrun in device map");
        }
        // Tested on the low byte of the next id, so an id never starts with 255. For a direct
        // device 41 02 10 00 FF gives a map of one id, 0x0010, because 0x0241 is dropped.
        if (*p == kEndOfSection) break;
        if (end - p < 2) {
            return dscFail(skipping ? "Descriptor overrun in skipped device map"
                                    : "Descriptor overrun in device map");
        }
        uint16_t id = dscGetU16(p);
        p += 2;
        if (skipping || (attachment == DSC_DIRECT && droppedForDirect(id))) continue;
        // The map has room for the device's items only; more are not stored.
        if (count < DSC_MAP_MAX) {
            if (map) map[count] = id;
            ++count;
        }
    }
    if (mapCount) *mapCount = count;
    return 1;
}

// Walks the items of a section from p (after its start byte) to its end byte, decoding them
// when info is given. p is left on the end byte.
int walkItems(const uint8_t*& p, const uint8_t* end, int deviceType, int attachment, void* info,
              bool skipping) {
    const char* overrun =
        skipping ? "Descriptor overrun in skipped device info" : "Descriptor overrun in device info";
    while (true) {
        if (p >= end) return dscFail("%s", overrun);
        // Tested before the length is read, because an end byte has none and may be the last byte
        // of the data.
        if (!isItemType(*p)) return 1;
        if (end - p < 2) return dscFail("%s", overrun);
        int length = p[1];
        // A length below 2 would not move the walk on.
        if (length < 2) return dscFail("Descriptor item %d has length %d", p[0], length);
        if (end - p < length) return dscFail("%s", overrun);
        // A refused item ends the walk with p still on its type byte, which becomes the caller's
        // cursor.
        if (info && !dscDecodeItem(p, length, deviceType, attachment, info)) return 0;
        p += length;
    }
}

}  // namespace

int dscParse(const uint8_t** cursor, const uint8_t* end, int deviceType, int attachment, void* info,
             uint16_t* map, int* mapCount) {
    const uint8_t* p = *cursor;
    if (!dscIsDeviceInfoStart(p, end)) return dscFail("Device info start not found in descriptor");
    // Must precede the walk: it also forgets the PSEC attributes and normal left by an earlier
    // section.
    if (info) dscClearInfo(deviceType, info);
    // Gives a section that ends in 255 an empty map, and leaves 0 when the map overruns.
    if (mapCount) *mapCount = 0;
    ++p;
    int ok = walkItems(p, end, deviceType, attachment, info, false);
    *cursor = p;
    if (!ok) return 0;
    if (*p == kEndWithMap) {
        ++p;
        ok = readMap(p, end, attachment, map, mapCount, false);
        *cursor = p;
        if (!ok) return 0;
    }
    *cursor = p + 1;
    return 1;
}

int dscSkipDeviceInfo(const uint8_t** cursor, const uint8_t* end) {
    const uint8_t* p = *cursor;
    if (!dscIsDeviceInfoStart(p, end)) return dscFail("Skipped device info start not found in descriptor");
    ++p;
    // With no info record nothing is decoded, so the device type and attachment passed as 0 have
    // no effect; lengths are still checked.
    int ok = walkItems(p, end, 0, 0, nullptr, true);
    *cursor = p;
    if (!ok) return 0;
    if (*p == kEndWithMap) {
        ++p;
        ok = readMap(p, end, 0, nullptr, nullptr, true);
        *cursor = p;
        if (!ok) return 0;
    }
    *cursor = p + 1;
    return 1;
}

int dscReadFile(const char* path, int maxLength, uint8_t* buffer, int* totalLength) {
    uint8_t header[kMinHeader];
    int count = 0;
    if (!devutilReadHexBytes(path, kMinHeader, header, &count)) return DSC_NOT_FOUND;
    const uint8_t* p = header;
    int total = 0;
    // The end is set by the bytes actually read, so a short file fails the bounds checks instead
    // of exposing unset header bytes. A wrong magic also ends as 0 here.
    if (dscParseHeader(&p, header + count, &total) != 1) {
        return dscFail("Error parsing station descriptor header from %s", path);
    }
    if (total > maxLength) return dscFail("Descriptor from %s too long", path);
    // Reads again from the start of the file, so buffer holds the header too and total counts it.
    if (!devutilReadHexBytes(path, total, buffer, &count) || count != total) return DSC_NOT_FOUND;
    *totalLength = total;
    return 1;
}
