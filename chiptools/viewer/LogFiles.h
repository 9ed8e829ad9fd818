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

}  // namespace sxview
