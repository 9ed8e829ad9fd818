#include "cameratools/camera/CameraFiles.h"

#include <unistd.h>

#include <cerrno>

#include "platform/syserror.h"
#include "platform/writefile.h"

namespace {

std::string FailureText(const char* what, const std::string& path, int err) {
    return std::string("Unable to ") + what + " " + path + " (" + platform::systemErrorText(err) + ")";
}

}  // namespace

StoredFile StoreCameraFile(const std::string& path, std::span<const unsigned char> bytes) {
    const int fd = platform::openForWriting(path, platform::WriteMode::Replace);
    if (fd < 0) return {StoredFile::NotCreated, FailureText("create", path, errno)};
    if (!platform::writeAll(fd, bytes.data(), bytes.size())) {
        const int err = errno;
        ::close(fd);
        return {StoredFile::NotWritten, FailureText("write", path, err)};
    }
    if (!platform::closeWritten(fd)) return {StoredFile::NotWritten, FailureText("write", path, errno)};
    return {};
}

bool ReadCameraFile(const std::string& path, std::size_t maxBytes, std::vector<unsigned char>& bytes,
                    std::string& failure) {
    if (platform::readWholeFile(path, bytes, maxBytes)) return true;
    failure = FailureText("read", path, errno);
    return false;
}
