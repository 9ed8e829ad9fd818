#pragma once
// Folder and names of the data viewer's logs: "Data/<S/N>" with one set of names per start,
// made of the S/N and the local date and time to the minute.
#include <ctime>
#include <string>

namespace sxview {

struct LogFileNames {
    std::string folder;  // "Data/<S/N>"
    std::string raw;     // "<folder>/<S/N>_MM_DD_YYYY_HHMM.bin"
    std::string text;    // ".txt"
    std::string stats;   // "_Stats.txt"
};

// Names for the S/N text (made path-safe here) at local time t.
LogFileNames MakeLogFileNames(const std::string& serialText, std::time_t t);

// Creates "Data" and the log folder below the working directory; an existing folder is no error
// and a failure is not reported (opening the files then fails).
void CreateLogFolder(const LogFileNames& names);

enum class LogOpen { Replace, Append };

// Opens a file for writing with other writers kept out (an exclusive lock, taken before the file
// is emptied). The name is not followed: a symbolic link in its place, or anything but a regular
// file (a FIFO, a device), makes the open fail, so an entry planted under Data/ cannot turn the
// viewer's writes onto another file. Replace empties the file; Append writes behind what it
// holds. -1 when it cannot be opened or another writer holds it.
int OpenExclusiveForWriting(const std::string& path, LogOpen mode = LogOpen::Replace);

// Writes all bytes; false when any is not written.
bool WriteAll(int fd, const void* bytes, size_t n);

}  // namespace sxview
