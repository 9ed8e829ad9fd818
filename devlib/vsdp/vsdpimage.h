#pragma once
// Firmware images cut into the bootloader's 16-byte program blocks.
#include <array>
#include <cstddef>
#include <cstdint>

#include "devlib/vsdp/vsdp.h"

using VsdpProgramBlock = std::array<uint8_t, VSDP_BOOT_BLOCK_SIZE>;

// The largest firmware image taken. The image carries no header or addresses that would tell the
// chip's program memory, so the bound is set well above any such chip's flash: no real image is
// refused, while a wrong file (a video, a disk image) is refused before it is read or the chip
// is touched.
constexpr size_t VSDP_IMAGE_MAX_BYTES = 1024 * 1024;

// The 16 bytes of the image (length bytes) at offset; past its end the block is padded with
// 0xFF, the value of erased flash, so the padding programs nothing.
VsdpProgramBlock vsdpImageBlock(const uint8_t* image, size_t length, size_t offset);

// Program blocks an image of length bytes takes.
size_t vsdpImageBlockCount(size_t length);
