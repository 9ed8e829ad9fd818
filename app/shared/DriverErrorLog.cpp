#include "app/shared/DriverErrorLog.h"

#include <chrono>
#include <cstdio>
#include <ctime>
#include <mutex>
#include <thread>

#include "app/shared/AppErrors.h"
#include "platform/writefile.h"

namespace {

// One writer at a time, so lines from several threads never interleave. Never held while the
// failure box is up.
std::mutex g_logLock;

std::tm localNow() {
    std::time_t now = std::time(nullptr);
    std::tm t{};
    localtime_r(&now, &t);
    return t;
}

// Opens the log, writes the text in one write (a line the disk cuts short is taken back) and
// closes it; false when any step fails.
bool writeLog(platform::WriteMode mode, const std::string& text) {
    platform::GrowingFile log;
    return log.open(kDriverErrorLogPath, mode) && log.writeLines(text) && log.close();
}

}  // namespace

bool CreateDriverErrorLog() {
    std::tm t = localNow();
    char header[128];
    const int n = std::snprintf(header, sizeof header,
                                "[ TOLLBENCH ERROR LOG ]\nCreated %02u/%02u/%u - %02u:%02u:%02u\n\n",
                                unsigned(t.tm_mon + 1), unsigned(t.tm_mday), unsigned(t.tm_year + 1900),
                                unsigned(t.tm_hour), unsigned(t.tm_min), unsigned(t.tm_sec));
    bool ok = false;
    {
        std::lock_guard guard(g_logLock);
        ok = writeLog(platform::WriteMode::Replace, std::string(header, static_cast<std::size_t>(n)));
    }
    if (!ok) ShowApplicationError();
    return ok;
}

bool LogDriverError(const std::string& message) {
    std::tm t = localNow();
    char line[kDriverErrorLineMax + 1];
    int prefix = std::snprintf(line, sizeof line, "%u:%u:%u -  ", unsigned(t.tm_hour), unsigned(t.tm_min),
                               unsigned(t.tm_sec));
    std::this_thread::sleep_for(std::chrono::milliseconds(100));
    std::snprintf(line + prefix, sizeof line - prefix, "%s", message.c_str());
    const std::string text = std::string(line) + '\n';
    bool ok = false;
    {
        std::lock_guard guard(g_logLock);
        ok = writeLog(platform::WriteMode::Append, text);
    }
    if (!ok) ShowApplicationError();
    return ok;
}
