#pragma once
// The one door to the program's own files: everything it writes or reads in its own folders, the
// user's cache folder and the current folder (reports, logs, images, caches, settings), under
// folders that anyone may put entries in. Opened here, an entry planted in a file's place cannot
// turn a write onto another file, and a FIFO there cannot hold the program in its open.

#include <cstddef>
#include <cstdio>
#include <string>
#include <vector>

namespace platform {

enum class WriteMode { Replace, Append };
enum class WriteLock { None, Exclusive };

// Opens path for writing, creating it (mode 0666 less the umask) when it is missing. The name
// is not followed: a symbolic link in its place (dangling or not), or anything but a regular
// file (a FIFO, a device, a folder), makes the open fail, and a FIFO's open does not wait for a
// reader. Replace empties the file; Append writes every write behind what it holds. With
// WriteLock::Exclusive other writers are kept out: an exclusive lock is taken without waiting
// (failing when another writer holds it) before the file is emptied. The descriptor, or -1 with
// errno when the file cannot be opened.
int openForWriting(const std::string& path, WriteMode mode, WriteLock lock = WriteLock::None);

// Opens path for reading under the same rule: a link in its place or anything but a regular file
// makes the open fail (ELOOP, or EINVAL for a FIFO, device or folder), and a FIFO's open does not
// wait for a writer. The descriptor, or -1 with errno.
int openForReading(const std::string& path);

// Writes all n bytes; false with errno (ENOSPC on a full disk) when any is not written.
bool writeAll(int fd, const void* bytes, std::size_t n);

// Closes fd; false with errno when the close reports a write that did not reach the file.
bool closeWritten(int fd);

// Makes path hold exactly the n bytes (Replace), every write and the close checked; false with
// errno when the file cannot be opened or any byte is not written.
bool writeWholeFile(const std::string& path, const void* bytes, std::size_t n);

// Reads the whole of path through openForReading into bytes; false with errno when it cannot be
// opened or read, or holds more than maxBytes (EFBIG).
bool readWholeFile(const std::string& path, std::vector<unsigned char>& bytes,
                   std::size_t maxBytes = std::size_t{256} << 20);

// The same doors as stdio streams, for the files that are formatted or read line by line. Each
// stream owns its descriptor; nullptr with errno when the file cannot be opened.
std::FILE* openStreamForWriting(const std::string& path, WriteMode mode);
std::FILE* openStreamForReading(const std::string& path);

// Closes a stream that was written to; false with errno when a write failed, the buffered rest
// could not be written or the close failed (a full disk shows here at the latest).
bool closeWrittenStream(std::FILE* stream);

}  // namespace platform
