/*
 * Reads firmware images and does the block and progress arithmetic for programming them.
 */
#include "chiptools/firmware/FirmwareImage.h"

#include "platform/writefile.h"

bool ReadImageFile(const std::string& path, std::vector<uint8_t>& image, size_t maxBytes) {
    return platform::readWholeFile(path, image, maxBytes);
}

ProgramBlock ImageBlock(const std::vector<uint8_t>& image, size_t offset) {
    return vsdpImageBlock(image.data(), image.size(), offset);
}

// With length 1040, offset 1008 is closing (1008 + 32 reaches 1040), but 1024 is not, as it starts
// a 1024-byte boundary.
bool IsClosingBlock(size_t offset, size_t length) {
    return offset + 32 >= length && offset % 1024 != 0;
}

int PercentOf(size_t offset, size_t length) {
    if (length == 0) return 0;
    return static_cast<int>(static_cast<double>(offset) / static_cast<double>(length) * 100.0);
}
