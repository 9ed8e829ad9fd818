#pragma once
// The camera tools' files (the self test's picture, the viewer's frame and picture, the noise
// run's images and results), stored whole and read through the program's file door
// (platform/writefile.h): no link planted in a file's place is written through, no FIFO in its
// place is waited on, and every write and the close are checked. What a tool does about a failure
// is the tool's: these only say which failure it was.
#include <cstddef>
#include <span>
#include <string>
#include <vector>

#include "platform/writefile.h"

struct StoredFile {
    enum Outcome { Written, NotCreated, NotWritten };
    Outcome outcome = Written;
    // The file and the system's reason, for the driver error log; empty when written.
    std::string failure;
    bool written() const { return outcome == Written; }
};

// Makes path hold exactly the bytes, written whole and flushed to the disk unless told otherwise.
// A link, a FIFO or anything but a regular file in its place is a file that cannot be created; a
// full disk is a file that was not written (it then holds what it held before, or is not there).
StoredFile StoreCameraFile(const std::string& path, std::span<const unsigned char> bytes,
                           platform::Flush flush = platform::Flush::ToDisk);

// Reads path whole into bytes, following a link to a regular file and refusing anything else
// (a FIFO is not waited on) and a file of more than maxBytes; false with the file and the reason
// in failure.
bool ReadCameraFile(const std::string& path, std::size_t maxBytes, std::vector<unsigned char>& bytes,
                    std::string& failure);
