// Any bytes as a station descriptor, walked the way the device core walks it.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <vector>

#include "devlib/dsc.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    setenv("VT_NOLOG", "1", 0);
    if (size < 1) return 0;
    // The first byte picks the device type and attachment of the sections.
    static const int kTypes[] = {1, 2, 4, 5, 16, 18, 19, 22, 23, 6};
    int type = kTypes[data[0] % 10];
    int attachment = (data[0] & 0x80) ? DSC_RADIO_LINKED : DSC_DIRECT;
    std::vector<uint8_t> bytes(data + 1, data + size);
    const uint8_t* c = bytes.data();
    const uint8_t* end = c + bytes.size();
    int total = 0, code = 0, dtype = 0, address = 0, extra = 0;
    char name[21];
    if (dscParseHeader(&c, end, &total) == 1 && dscParseStationType(&c, end, &code, name) == 1) {
        while (!dscIsDeviceInfoStart(c, end) && dscParseDeviceEntry(&c, end, &dtype, &address, &extra) == 1) {
        }
    } else {
        c = bytes.data();
    }
    PsecInfo info{};  // the largest record
    uint16_t map[DSC_MAP_MAX];
    int count = 0;
    for (int section = 0; section < 8 && c < end; ++section) {
        const uint8_t* before = c;
        int ok = (section & 1) ? dscSkipDeviceInfo(&c, end)
                               : dscParse(&c, end, type, attachment, &info, map, &count);
        if (c < before || c > end || count > DSC_MAP_MAX) __builtin_trap();
        if (type == 19 && (info.elementCount < 0 || info.elementCount > DSC_PSEC_ELEMENTS)) __builtin_trap();
        if (!ok) break;
    }
    return 0;
}
