// A firmware file the user chose, read into a buffer for a device's reprogramming.
#include "devlib/devcore/core/core.h"
#include "platform/writefile.h"

// Loads a chosen firmware file whole into the caller's buffer and returns its byte count, or 0
// with an error text naming the path; it fills at most capacity - 1 bytes.
size_t devcoreReadFirmwareFile(const char* path, uint8_t* buffer, size_t capacity) {
    size_t n = 0;
    switch (platform::readFileAtMost(path, buffer, capacity > 0 ? capacity - 1 : 0, n)) {
        case platform::ReadOutcome::Read:
            break;
        case platform::ReadOutcome::NotOpened:
            devcoreSetError("Failed to open file %s", path);
            return 0;
        case platform::ReadOutcome::NotRead:
            devcoreSetError("Failed to read file %s", path);
            return 0;
        case platform::ReadOutcome::TooLarge:
            devcoreSetError("File %s too large", path);
            return 0;
    }
    // An empty file opens and reads without trouble, yet 0 is the failure result, so it needs an
    // error text too.
    if (n == 0) devcoreSetError("Failed to read file %s", path);
    return n;
}
