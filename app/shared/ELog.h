#pragma once
// The eLog file of the chip data viewer's factory run: "<folder>/<name>_MM_DD_YYYY_HHMM_eLog.txt".
// One file is open at a time. Used from the UI thread only.
#include <atomic>
#include <string>

extern std::atomic<bool> g_eLogOpen;
extern std::string g_eLogPath;

// Closes an open eLog file, creates "Data" and the file (replacing one of the same name); when
// the file cannot be created (a link or FIFO in its place is not followed), shows the
// "Application Error" box and ends the program with status 1.
void OpenELog(const std::string& folder, const std::string& baseName);
// Writes the text and a line feed. The first write or close of a file that fails (a full disk)
// shows an "Application Error" box naming the file and why; the caller goes on.
void WriteELogLine(const std::string& text);
void CloseELog();
