#include "app/shared/DriverErrorLog.h"

#include <chrono>
#include <cstdio>
#include <ctime>
#include <mutex>
#include <thread>

#include "app/shared/AppErrors.h"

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

}  // namespace

bool CreateDriverErrorLog() {
    bool ok = false;
    {
        std::lock_guard guard(g_logLock);
        if (std::FILE* f = std::fopen(kDriverErrorLogPath, "w")) {
            std::tm t = localNow();
            std::fprintf(f, "[ TOLLBENCH ERROR LOG ]\n");
            std::fprintf(f, "Created %02u/%02u/%u - %02u:%02u:%02u\n\n", unsigned(t.tm_mon + 1),
                         unsigned(t.tm_mday), unsigned(t.tm_year + 1900), unsigned(t.tm_hour),
                         unsigned(t.tm_min), unsigned(t.tm_sec));
            ok = std::fclose(f) == 0;
        }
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
    bool ok = false;
    {
        std::lock_guard guard(g_logLock);
        if (std::FILE* f = std::fopen(kDriverErrorLogPath, "a")) {
            std::fprintf(f, "%s\n", line);
            ok = std::fclose(f) == 0;
        }
    }
    if (!ok) ShowApplicationError();
    return ok;
}
