#include "app/shared/ELog.h"

#include <sys/stat.h>

#include <cstdio>
#include <ctime>

#include "app/shared/AppErrors.h"

std::atomic<bool> g_eLogOpen{false};
std::string g_eLogPath;

namespace {
std::FILE* g_eLog = nullptr;
}

void OpenELog(const std::string& folder, const std::string& baseName) {
    std::time_t now = std::time(nullptr);
    std::tm t{};
    localtime_r(&now, &t);
    char path[1024];
    std::snprintf(path, sizeof path, "%s/%s_%02d_%02d_%d_%02d%02d_eLog.txt", folder.c_str(), baseName.c_str(),
                  t.tm_mon + 1, t.tm_mday, t.tm_year + 1900, t.tm_hour, t.tm_min);
    g_eLogPath = path;
    ::mkdir("Data", 0777);  // an existing folder is fine
    if (g_eLog) std::fclose(g_eLog);
    g_eLog = std::fopen(path, "w");
    if (!g_eLog) ApplicationErrorExit();
}

void WriteELogLine(const std::string& text) {
    if (!g_eLog) return;
    std::fprintf(g_eLog, "%s\n", text.c_str());
}

void CloseELog() {
    if (g_eLog) std::fclose(g_eLog);
    g_eLog = nullptr;
}
