// Any bytes as an IMU calibration image; the image must come back unchanged.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <vector>

#include "devlib/calfile.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    setenv("VT_NOLOG", "1", 0);
    std::vector<uint8_t> image(data, data + size);
    calfileGetFileSize(image.data(), image.size());
    ImuCalRecord record;
    calfileParseImuCal(image.data(), image.size(), &record, size & 1);
    if (size && std::memcmp(image.data(), data, size) != 0) __builtin_trap();
    calfileParseImuRevision(image.data(), image.size(), &record, 0);
    return 0;
}
