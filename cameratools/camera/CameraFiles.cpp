/*
 * Stores and loads whole files through the platform layer, turning a failure into a message with
 * the path and the system's text for errno.
 */
#include "cameratools/camera/CameraFiles.h"

#include <cerrno>

#include "platform/syserror.h"

namespace {

// Takes the error number by value, so errno is read before the string building here can change it.
std::string FailureText(const char* what, const std::string& path, int err) {
    return std::string("Unable to ") + what + " " + path + " (" + platform::systemErrorText(err) + ")";
}

}  // namespace

StoredFile StoreCameraFile(const std::string& path, std::span<const unsigned char> bytes,
                           platform::Flush flush) {
    switch (platform::writeWholeFile(path, bytes.data(), bytes.size(), flush)) {
        case platform::WriteOutcome::Written:
            return {};
        case platform::WriteOutcome::NotCreated:
            return {StoredFile::NotCreated, FailureText("create", path, errno)};
        case platform::WriteOutcome::NotWritten:
            // Leaves the switch for the return below, which reports every outcome not handled
            // above.
            break;
    }
    return {StoredFile::NotWritten, FailureText("write", path, errno)};
}

// On success failure keeps its old text, so go by the result.
bool ReadCameraFile(const std::string& path, std::size_t maxBytes, std::vector<unsigned char>& bytes,
                    std::string& failure) {
    if (platform::readWholeFile(path, bytes, maxBytes)) return true;
    failure = FailureText("read", path, errno);
    return false;
}
