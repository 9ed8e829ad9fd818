#pragma once
// Opening the program's own files for writing: the self-test report, the driver error log, the
// data viewer's logs and the descriptor and radio caches, under folders that anyone may put
// entries in; opened here, an entry planted in a file's place cannot turn their writes onto
// another file.

#include <cstddef>
#include <string>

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

// Writes all n bytes; false with errno (ENOSPC on a full disk) when any is not written.
bool writeAll(int fd, const void* bytes, std::size_t n);

}  // namespace platform
