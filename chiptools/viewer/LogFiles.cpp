/*
 * Builds the folder and file names of one logging start from the S/N and the local time, and
 * creates the folders.
 */
#include "chiptools/viewer/LogFiles.h"

#include <sys/stat.h>

#include <cstdio>

#include "chiptools/viewer/ViewerTexts.h"

namespace sxview {

LogFileNames MakeLogFileNames(const std::string& serialText, std::time_t t) {
    std::tm local{};
    localtime_r(&t, &local);
    const std::string sn = PathSafeName(serialText);
    LogFileNames names;
    names.folder = "Data/" + sn;
    char stem[128];
    // tm_mon counts from 0 and tm_year from 1900, hence the two additions.
    std::snprintf(stem, sizeof stem, "%s_%02d_%02d_%d_%02d%02d", sn.c_str(), local.tm_mon + 1, local.tm_mday,
                  local.tm_year + 1900, local.tm_hour, local.tm_min);
    const std::string base = names.folder + "/" + stem;
    names.raw = base + ".bin";
    names.text = base + ".txt";
    names.stats = base + "_Stats.txt";
    return names;
}

// The parent comes first because mkdir makes one level at a time.
void CreateLogFolder(const LogFileNames& names) {
    ::mkdir("Data", 0777);
    ::mkdir(names.folder.c_str(), 0777);
}

}  // namespace sxview
