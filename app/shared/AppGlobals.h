#pragma once
// Globals of the main dialog that pages, the chip tools and workers read. Those shared with
// worker threads are atomic.
#include <atomic>
#include <string>

// Serial ports that are closed and probed: 64, or 256 while "Search 256 Ports" is checked (the
// serial layer refuses indexes past 31 either way).
extern std::atomic<int> g_portsToSearch;
// The "Bluetooth Search" box: slow timing for Bluetooth serial ports, in the standard mode's
// station search and on the chip page.
extern std::atomic<bool> g_sxSlowMode;
// The program's folder (the working directory from the main dialog's start on).
extern std::string g_programFolder;

// State of the station connection and the self-test run that the main dialog sets and reads.
extern std::atomic<int> g_connectResult;    // -99 until a connection attempt ends
extern std::atomic<int> g_connectionState;  // 4: not connected
extern std::atomic<bool> g_testLogAvailable;
extern std::atomic<bool> g_cancelTests;
extern std::atomic<bool> g_testLoopEnded;

// Puts every value above back to its start-of-program state (tests).
void ResetAppGlobalsForTests();
