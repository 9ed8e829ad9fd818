// Any bytes as a camera firmware file; the copy is exactly the input, so a read past it shows.
#include <cstddef>
#include <cstdint>
#include <vector>

#include "devlib/devutil.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    std::vector<char> image(data, data + size);
    devutilCheckIntelHex(image.data(), static_cast<int>(image.size()));
    return 0;
}
