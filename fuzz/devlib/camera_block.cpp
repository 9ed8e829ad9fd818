// Any bytes as a camera calibration block.
#include <cstddef>
#include <cstdint>

#include "devlib/calfile_camera.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    calfileCameraBlockLength(data, size);
    CameraCalRecord record{};
    calfileParseCameraBlock(data, size, &record);
    return 0;
}
