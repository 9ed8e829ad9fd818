#include "chiptools/viewer/LogFiles.h"

#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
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
    std::snprintf(stem, sizeof stem, "%s_%02d_%02d_%d_%02d%02d", sn.c_str(), local.tm_mon + 1, local.tm_mday,
                  local.tm_year + 1900, local.tm_hour, local.tm_min);
    const std::string base = names.folder + "/" + stem;
    names.raw = base + ".bin";
    names.text = base + ".txt";
    names.stats = base + "_Stats.txt";
    return names;
}

void CreateLogFolder(const LogFileNames& names) {
    ::mkdir("Data", 0777);
    ::mkdir(names.folder.c_str(), 0777);
}

int OpenExclusiveForWriting(const std::string& path, LogOpen mode) {
    const int append = mode == LogOpen::Append ? O_APPEND : 0;
    // Without waiting: a FIFO in the log's place would hold the open until a reader came.
    int fd = ::open(path.c_str(), O_WRONLY | O_CREAT | O_NOFOLLOW | O_NONBLOCK | O_CLOEXEC | append, 0666);
    if (fd < 0) return -1;
    struct stat st {};
    if (::fstat(fd, &st) != 0 || !S_ISREG(st.st_mode) || ::flock(fd, LOCK_EX | LOCK_NB) != 0) {
        ::close(fd);
        return -1;
    }
    if (mode == LogOpen::Replace && ::ftruncate(fd, 0) != 0) {
        ::close(fd);
        return -1;
    }
    return fd;
}

bool WriteAll(int fd, const void* bytes, size_t n) {
    const auto* p = static_cast<const char*>(bytes);
    while (n > 0) {
        ssize_t w = ::write(fd, p, n);
        if (w < 0 && errno == EINTR) continue;
        if (w <= 0) return false;
        p += w;
        n -= static_cast<size_t>(w);
    }
    return true;
}

}  // namespace sxview
