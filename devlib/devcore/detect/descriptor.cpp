// Where a station's descriptor comes from: the radio cache copy of a linked device, the
// device's NVRAM, and the Bluetooth cache of a station type.
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <string>
#include <system_error>

#include "devlib/devcore/core/core.h"
#include "devlib/devcore/detect/detect.h"
#include "devlib/devcore/transport/transport.h"
#include "devlib/devutil.h"
#include "devlib/osutil.h"
#include "platform/folders.h"

namespace {

// Puts a station's descriptor into the caller's buffer and the outcome into station->status.
// devcoreLoadDescriptor tries the radio cache file of a linked device first and otherwise calls
// devcoreReadDescriptor, which goes through the NVRAM places. On a Bluetooth port that function
// reads only the start from the device and takes the rest from a file if cachedCopy finds a match.
// Whatever the source, the same byte sum test decides at the end.
constexpr int kFirstRead = 28;  // header and station type item
constexpr int kSecondPlace = 1024;
constexpr int kCacheMax = 1024;
constexpr int kVersionAt = 11;
constexpr double kMinVersion = 2.0;

// Keeps the low 8 bits of the sum. The bytes 0x70 and 0x90 add up to 0x100 and give 0, the value
// devcoreLoadDescriptor demands.
int byteSum(const uint8_t* bytes, int length) {
    unsigned sum = 0;
    for (int i = 0; i < length; ++i) sum += bytes[i];
    return static_cast<int>(sum & 0xFF);
}

// The header and station type item at the start of bytes.
int parseStart(const uint8_t* bytes, int available, int* total, StationTypeItem* item) {
    DescriptorCursor cursor{bytes, bytes + available};
    const int header = dscParseHeader(&cursor.at, cursor.end, total);
    // The header's own result is passed on so that the caller can tell a place without a header
    // from one whose station type is refused, which gives 0.
    if (header != 1) return header;
    return devcoreCheckStationType(&cursor, item);
}

// The cached copy of the station type, when it matches the device's descriptor.
bool cachedCopy(DeviceRecord* r, int nvramPlace, int total, const StationTypeItem& item, const char* path,
                uint8_t* buffer) {
    uint8_t cached[kCacheMax];
    int cachedLength = 0;
    if (dscReadFile(path, kCacheMax, cached, &cachedLength) != 1) return false;
    int cachedTotal = 0;
    StationTypeItem cachedItem{};
    if (parseStart(cached, cachedLength, &cachedTotal, &cachedItem) != 1) return false;
    uint8_t last = 0;
    // One byte from the far end of the device's descriptor is compared instead of reading it all:
    // for a total of 300 that is offset 299 from the place.
    if (devcoreReadNvramBlock(r, nvramPlace + total - 1, 1, &last) != 1) return false;
    if (cachedLength != total || cachedTotal != total || last != cached[cachedLength - 1] ||
        cachedItem.code != item.code || std::strcmp(cachedItem.name, item.name) != 0)
        return false;
    std::memcpy(buffer, cached, static_cast<size_t>(total));
    return true;
}

}  // namespace

const char* devcoreDescriptorCachePath(int stationTypeCode) {
    // Static so that the returned pointer outlives the call. The next call overwrites the text, so
    // a caller that needs it longer must copy it.
    static std::string path;
    const std::string folder = platform::cacheFolder();
    // With an error code the call does not throw; without the folder the descriptor is simply read
    // from the device.
    std::error_code ignored;
    std::filesystem::create_directories(folder, ignored);
    path = folder + "/vtcore" + std::to_string(stationTypeCode) + ".dsc";
    return path.c_str();
}

int devcoreCheckStationType(DescriptorCursor* cursor, StationTypeItem* item) {
    *item = StationTypeItem{};
    if (dscParseStationType(&cursor->at, cursor->end, &item->code, item->name) != 1) return 0;
    // A name too short to reach the version carries none.
    item->version =
        std::strlen(item->name) > kVersionAt ? std::strtod(item->name + kVersionAt, nullptr) : 0.0;
    // The version text starts at index 11 of the name, so "ABCDEFGHIJK2.10" gives 2.1 and passes.
    // A name of 11 characters or fewer gives 0.0 and is refused like an old version.
    return item->version < kMinVersion ? 0 : 1;
}

int devcoreReadDescriptor(DeviceHandle* station, uint8_t* buffer, int* length) {
    DeviceRecord* r = station->record;
    // A VSDP has one place, at offset 0; other devices have two, 1024 bytes apart, and the second
    // is tried whenever the first yields nothing usable.
    const int base = devcoreIsVsdp(*r) ? 0 : DEVCORE_STATION_NVRAM_OFFSET;
    const int places = devcoreIsVsdp(*r) ? 1 : 2;
    int result = DSC_NOT_FOUND;
    bool headerSeen = false;  // 888 only when no place held a header
    for (int p = 0; p < places; ++p) {
        const int at = base + p * kSecondPlace;
        if (devcoreReadNvramBlock(r, at, kFirstRead, buffer) != 1) {
            result = 0;
            continue;
        }
        int total = 0;
        StationTypeItem item{};
        result = parseStart(buffer, kFirstRead, &total, &item);
        if (result != DSC_NOT_FOUND) headerSeen = true;
        if (result != 1) continue;
        // A descriptor this short is complete already.
        if (total <= kFirstRead) {
            *length = total;
            return 1;
        }
        const bool bluetooth = r->port->kind == DEVCORE_PORT_BLUETOOTH;
        std::string path;
        if (bluetooth) {
            path = devcoreDescriptorCachePath(item.code);
            if (cachedCopy(r, at, total, item, path.c_str(), buffer)) {
                const std::string line = "Loaded cached descriptor: " + path;
                osutilLog(line.c_str());
                *length = total;
                return 1;
            }
        }
        // The first 28 bytes are already in the buffer, so a total of 300 leaves 272 to read.
        if (devcoreReadNvramBlock(r, at + kFirstRead, total - kFirstRead, buffer + kFirstRead) != 1) {
            result = 0;
            continue;
        }
        if (bluetooth) devutilWriteHexBytes(path.c_str(), total, buffer);
        *length = total;
        return 1;
    }
    // If the first place holds a refused descriptor and the second no header, the last result
    // alone would say "not found". Returning 0 makes the station report a bad descriptor, not a
    // missing one.
    return result == DSC_NOT_FOUND && headerSeen ? 0 : result;
}

int devcoreLoadDescriptor(DeviceHandle* station, uint8_t* buffer, int size, int* length) {
    DeviceRecord* r = station->record;
    bool loaded = false;
    if (devcoreIsLinked(*r)) {
        char name[sizeof g_devcore.texts.rfName];
        // Copied because the radio cache file names share one buffer.
        std::snprintf(name, sizeof name, "%s", devcoreRfDscName(r));
        loaded = dscReadFile(name, size, buffer, length) == 1;
    }
    if (!loaded) {
        // No NVRAM read is tried over a link whose state is 0.
        if (devcoreIsLinked(*r) && r->linkState == 0) {
            station->status = STATION_NO_DESCRIPTOR;
            return 0;
        }
        const int result = devcoreReadDescriptor(station, buffer, length);
        if (result != 1) {
            station->status = result == DSC_NOT_FOUND ? STATION_NO_DESCRIPTOR : STATION_BAD_DESCRIPTOR;
            return 0;
        }
        // Board mode saves what it read under the name that the next load tries first.
        if (g_devcore.open.boardMode && devcoreIsLinked(*r))
            devutilWriteHexBytes(devcoreRfDscName(r), *length, buffer);
    }
    if (byteSum(buffer, *length) != 0) {
        station->status = STATION_BAD_DESCRIPTOR;
        return 0;
    }
    station->status = STATION_OK;
    return 1;
}
