#include "chiptools/firmware/FirmwareImage.h"

#include <algorithm>
#include <cstdio>
#include <memory>
#include <new>

#include <sys/stat.h>

bool ReadImageFile(const std::string& path, std::vector<uint8_t>& image) {
    image.clear();
    std::unique_ptr<FILE, int (*)(FILE*)> file(std::fopen(path.c_str(), "rb"), &std::fclose);
    if (!file) return false;
    // A folder opens too; only a regular file has a length worth reading.
    struct stat info {};
    if (fstat(fileno(file.get()), &info) != 0 || !S_ISREG(info.st_mode)) return false;
    try {
        image.resize(static_cast<size_t>(info.st_size));
    } catch (const std::bad_alloc&) {
        return false;
    }
    if (!image.empty() && std::fread(image.data(), 1, image.size(), file.get()) != image.size()) {
        image.clear();
        return false;
    }
    return true;
}

ProgramBlock ImageBlock(const std::vector<uint8_t>& image, size_t offset) {
    return vsdpImageBlock(image.data(), image.size(), offset);
}

bool IsClosingBlock(size_t offset, size_t length) {
    return offset + 32 >= length && offset % 1024 != 0;
}

int PercentOf(size_t offset, size_t length) {
    if (length == 0) return 0;
    return static_cast<int>(static_cast<double>(offset) / static_cast<double>(length) * 100.0);
}
