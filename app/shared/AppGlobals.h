#pragma once
// Globals of the main dialog that pages, the chip tools and workers read. Those shared with
// worker threads are atomic.
#include <atomic>
#include <string>

#include "chiptools/common/chipglobals.h"  // g_sxSlowMode, which the Bluetooth Search box sets

// Serial ports that are closed and probed: 64, or 256 while "Search 256 Ports" is checked (the
// serial layer refuses indexes past 31 either way).
extern std::atomic<int> g_portsToSearch;
// The program's folder (the working directory from the main dialog's start on).
extern std::string g_programFolder;

// State of the station connection and the self-test run that the main dialog sets and reads.
extern std::atomic<int> g_connectResult;    // -99 until a connection attempt ends
extern std::atomic<int> g_connectionState;  // 4: not connected
extern std::atomic<bool> g_testLogAvailable;
extern std::atomic<bool> g_cancelTests;
extern std::atomic<bool> g_testLoopEnded;
