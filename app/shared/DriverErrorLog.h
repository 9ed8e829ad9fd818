#pragma once
// The driver error log, "Data/DriverErrorLog.txt" in the working directory: three header lines,
// then one line per reported driver error. Safe from several threads; a failure shows the
// "Application Error" box on the UI thread and nothing is written. No symbolic link or other
// entry planted in the log's place is written through.
#include <string>

inline constexpr const char* kDriverErrorLogPath = "Data/DriverErrorLog.txt";
// Longest line written (the message is cut to fit).
inline constexpr int kDriverErrorLineMax = 511;

// Creates the log afresh with its header; false (after the box) when it cannot be created.
bool CreateDriverErrorLog();
// Appends "h:m:s -  message"; waits 100 ms first, as every reported error has always cost.
// False (after the box) when the log cannot be opened.
bool LogDriverError(const std::string& message);
