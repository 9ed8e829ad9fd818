#include "app/shared/ELog.h"

#include <sys/stat.h>

#include <cerrno>
#include <cstdio>
#include <ctime>

#include "app/shared/AppErrors.h"
#include "platform/syserror.h"
#include "platform/writefile.h"

std::atomic<bool> g_eLogOpen{false};
std::string g_eLogPath;

namespace {
platform::GrowingFile g_eLog;
bool g_eLogFailed = false;

// Shows the first failure of a file; later ones add nothing the technician does not know.
void reportWriteFailure(int err) {
    if (g_eLogFailed) return;
    g_eLogFailed = true;
    ShowApplicationError("ERROR: The eLog file " + g_eLogPath + " could not be written (" +
                         platform::systemErrorText(err) + ").");
}
}  // namespace

void OpenELog(const std::string& folder, const std::string& baseName) {
    std::time_t now = std::time(nullptr);
    std::tm t{};
    localtime_r(&now, &t);
    char path[1024];
    std::snprintf(path, sizeof path, "%s/%s_%02d_%02d_%d_%02d%02d_eLog.txt", folder.c_str(), baseName.c_str(),
                  t.tm_mon + 1, t.tm_mday, t.tm_year + 1900, t.tm_hour, t.tm_min);
    CloseELog();
    g_eLogPath = path;
    g_eLogFailed = false;
    ::mkdir("Data", 0777);  // an existing folder is fine
    // A link or FIFO in the file's place counts as a file that cannot be created.
    if (!g_eLog.open(path, platform::WriteMode::Replace)) ApplicationErrorExit();
}

void WriteELogLine(const std::string& text) {
    if (!g_eLog.isOpen()) return;
    // One write a line, so a refused one (a full disk) is known at once and is taken back whole.
    if (!g_eLog.writeLines(text + '\n')) reportWriteFailure(errno);
}

void CloseELog() {
    if (g_eLog.isOpen() && !g_eLog.close()) reportWriteFailure(errno);
}
