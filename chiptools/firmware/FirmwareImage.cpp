#include "chiptools/firmware/FirmwareImage.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <new>

bool ReadImageFile(const std::string& path, std::vector<uint8_t>& image, size_t maxBytes) {
    image.clear();
    struct stat info {};
    if (::stat(path.c_str(), &info) != 0 || !S_ISREG(info.st_mode)) return false;
    // Opened without waiting, and looked at again: the name may have been replaced meanwhile.
    const int fd = ::open(path.c_str(), O_RDONLY | O_NONBLOCK | O_CLOEXEC);
    if (fd < 0) return false;
    struct Closer {
        int fd;
        ~Closer() { ::close(fd); }
    } closer{fd};
    if (::fstat(fd, &info) != 0 || !S_ISREG(info.st_mode)) return false;
    const auto size = static_cast<size_t>(info.st_size);
    if (maxBytes > 0 && size > maxBytes) return false;
    try {
        image.resize(size);
    } catch (const std::bad_alloc&) {
        return false;
    }
    size_t have = 0;
    while (have < size) {
        const ssize_t n = ::read(fd, image.data() + have, size - have);
        if (n < 0 && errno == EINTR) continue;
        if (n <= 0) break;
        have += static_cast<size_t>(n);
    }
    if (have != size) {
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
