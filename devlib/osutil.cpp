#include "devlib/osutil.h"

#include <sys/stat.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <mutex>
#include <string>
#include <vector>

#include "devlib/timeutil.h"
#include "platform/comport.h"
#include "platform/filesearch.h"
#include "platform/sysfsprobe.h"
#include "platform/writefile.h"

struct FileFindRecord {
    std::vector<std::string> names;
    size_t current = 0;
};

namespace {

constexpr long long kLogCap = 52428800;
constexpr const char* kLogName = "vtcore.log";

FileFindRecord g_search;
bool g_searchOpen = false;
std::mutex g_searchMutex;

std::mutex g_logMutex;
bool g_logStarted = false;  // under g_logMutex, so the "start afresh" decision is taken once

}  // namespace

int osutilIsDigit(int c) {
    return c >= '0' && c <= '9';
}
int osutilIsAlpha(int c) {
    return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z');
}
int osutilIsLower(int c) {
    return c >= 'a' && c <= 'z';
}

long long osutilFileSize(const char* path) {
    // Through the file door: a FIFO is a file that does not open, never waited on.
    const int fd = platform::openForReading(path);
    if (fd < 0) return 0;
    struct stat st;
    const long long size = fstat(fd, &st) == 0 ? st.st_size : 0;
    close(fd);
    return size;
}

FileFindRecord* fileFindFirst(const char* pattern) {
    std::lock_guard lock(g_searchMutex);
    if (g_searchOpen) {
        std::printf("Nested fileFind operations not supported\n");
        return nullptr;
    }
    std::vector<std::string> names = platform::findFiles(pattern ? pattern : "");
    if (names.empty()) return nullptr;
    g_search.names = std::move(names);
    g_search.current = 0;
    g_searchOpen = true;
    return &g_search;
}

int fileFindNext(FileFindRecord* record) {
    if (!record || record->current + 1 >= record->names.size()) return 0;
    ++record->current;
    return 1;
}

const char* fileFindName(FileFindRecord* record) {
    if (!record || record->current >= record->names.size()) return "";
    return record->names[record->current].c_str();
}

int fileFindClose(FileFindRecord* record) {
    std::lock_guard lock(g_searchMutex);
    if (record != &g_search || !g_searchOpen) return 0;
    g_search.names.clear();
    g_search.current = 0;
    g_searchOpen = false;
    return 1;
}

int osutilIsUsbUartPort(int comNumber) {
    std::string path = platform::comDevicePath(comNumber);
    return !path.empty() && platform::ttyBehindUsbDevice(path, 0x10c4, 0xea60);
}

int osutilHasPciDevice(unsigned vendorId, unsigned subsystemTag) {
    return platform::pciDevicePresent(vendorId & 0xFFFF, subsystemTag & 0xFFFF);
}

void osutilCopyBytes(const void* source, void* destination, int count) {
    if (count > 0) std::memmove(destination, source, static_cast<size_t>(count));
}

void osutilCopy2(const void* source, void* destination) {
    std::memmove(destination, source, 2);
}
void osutilCopy4(const void* source, void* destination) {
    std::memmove(destination, source, 4);
}

void osutilReverseBytes(const void* source, void* destination, int count) {
    if (count <= 0) return;
    auto* dst = static_cast<unsigned char*>(destination);
    auto* src = static_cast<const unsigned char*>(source);
    if (src == dst) {
        for (int i = 0; i < count / 2; ++i) std::swap(dst[i], dst[count - 1 - i]);
        return;
    }
    for (int i = 0; i < count; ++i) dst[count - 1 - i] = src[i];
}

void osutilLog(const char* text) {
    if (std::getenv("VT_NOLOG")) return;
    double t = timeutilNow();
    std::string line(text ? text : "");
    if (line.size() > 2047) line.resize(2047);

    char prefix[32];
    std::snprintf(prefix, sizeof prefix, "[%09.3lf]", t);
    // Each line break inside the text begins a line of its own with the time prefix.
    std::string out;
    size_t start = 0;
    for (size_t nl; (nl = line.find('\n', start)) != std::string::npos && nl + 1 < line.size();
         start = nl + 1)
        out += std::string(prefix) + " " + line.substr(start, nl + 1 - start);
    std::string last = line.substr(start);
    if (last.size() >= 2 && last.size() <= 2046 && last.back() != '\n') last += '\n';
    out += std::string(prefix) + " " + last;

    std::lock_guard lock(g_logMutex);
    // Through the file door: a link in the log's place is not written through, and a FIFO there
    // does not hold the caller (the chip page logs from the UI thread).
    platform::GrowingFile log;
    if (!log.open(kLogName, g_logStarted ? platform::WriteMode::Append : platform::WriteMode::Replace))
        return;
    // The size of the file just opened, so no second open of the name is needed to check it.
    if (g_logStarted) {
        const long long size = log.size();
        if (size < 0 || size >= kLogCap) return;
    }
    // One write a message, so one the disk has no room for is taken back whole.
    log.writeLines(out);
    if (log.close()) g_logStarted = true;
}

void osutilResetForTests() {
    {
        std::lock_guard lock(g_searchMutex);
        g_search.names.clear();
        g_searchOpen = false;
    }
    std::lock_guard lock(g_logMutex);
    g_logStarted = false;
}
