#pragma once
// The "Application Error" box, and the exit with status 1 that follows it where a file the
// program must write cannot be created.

// Shows the box (from any thread; on the UI thread) and returns.
void ShowApplicationError();
// Shows the box and ends the program with status 1.
[[noreturn]] void ApplicationErrorExit();
