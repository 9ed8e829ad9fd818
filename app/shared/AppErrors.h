#pragma once
// The "Application Error" box, and the exit with status 1 that follows it where a file the
// program must write cannot be created.
#include <string>

// Shows the box (from any thread; on the UI thread) and returns.
void ShowApplicationError();
// The same box with a text of the caller's (a file that could not be written, and why).
void ShowApplicationError(const std::string& text);
// Shows the box and ends the program with status 1.
[[noreturn]] void ApplicationErrorExit();
