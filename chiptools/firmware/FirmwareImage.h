#pragma once
// Firmware images: read whole from a file, cut into the bootloader's 16-byte blocks.
#include <array>
#include <cstdint>
#include <string>
#include <vector>

#include "devlib/vsdp/vsdpimage.h"

using ProgramBlock = VsdpProgramBlock;

// Reads the whole file the user chose as raw bytes, through the program's file door: a link is
// followed, and only a regular file is read: a FIFO, a device or a folder is refused before it is
// opened for reading (a FIFO would hold the reader until some writer opened it), and so is a file
// longer than maxBytes, told from its size before anything is read. False when it is refused or
// cannot be opened or read whole.
bool ReadImageFile(const std::string& path, std::vector<uint8_t>& image, size_t maxBytes);

// The 16 bytes at offset; past the end of the image the block is padded with 0xFF, the value
// of erased flash, so the padding programs nothing.
ProgramBlock ImageBlock(const std::vector<uint8_t>& image, size_t offset);

// The last blocks of an image carry the configuration bits, which the bootloader may refuse:
// the block at offset is such a closing block when it is among the last two and does not
// start a 1024-byte boundary.
bool IsClosingBlock(size_t offset, size_t length);

// Whole per cent of offset within length (0 for an empty image).
int PercentOf(size_t offset, size_t length);
