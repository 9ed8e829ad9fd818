/*
 * Cuts a firmware image into fixed 16-byte blocks.
 */
#include "devlib/vsdp/vsdpimage.h"

#include <algorithm>

VsdpProgramBlock vsdpImageBlock(const uint8_t* image, size_t length, size_t offset) {
    VsdpProgramBlock block;
    block.fill(0xFF);
    // The test keeps the unsigned length - offset from wrapping.
    if (offset < length) std::copy_n(image + offset, std::min(block.size(), length - offset), block.begin());
    return block;
}

// Rounds up: 33 bytes take 3 blocks, 0 take none.
size_t vsdpImageBlockCount(size_t length) {
    return (length + VSDP_BOOT_BLOCK_SIZE - 1) / VSDP_BOOT_BLOCK_SIZE;
}
