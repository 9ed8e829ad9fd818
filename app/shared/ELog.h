#pragma once
// The eLog file of the chip data viewer's factory run: "<folder>/<name>_MM_DD_YYYY_HHMM_eLog.txt".
// One file is open at a time. Used from the UI thread only.
#include <atomic>
#include <string>

extern std::atomic<bool> g_eLogOpen;
extern std::string g_eLogPath;

// Creates "Data" and the file (replacing one of the same name); when the file cannot be
// created, shows the "Application Error" box and ends the program with status 1.
void OpenELog(const std::string& folder, const std::string& baseName);
void WriteELogLine(const std::string& text);
void CloseELog();
