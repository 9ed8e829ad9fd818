// Any text as a hex-byte record file.
#include <cstddef>
#include <cstdint>

#include "devlib/devutil.h"
#include "fuzz/devlib/fuzz_file.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    if (!writeFuzzFile(data, size)) return 0;
    uint8_t buffer[64];
    // Starting at -1 makes the check below also trap when the reader returns without setting a
    // count; 0 to 64 passes.
    int count = -1;
    devutilReadHexBytes(fuzzFilePath().c_str(), sizeof buffer, buffer, &count);
    if (count < 0 || count > static_cast<int>(sizeof buffer)) __builtin_trap();
    return 0;
}
