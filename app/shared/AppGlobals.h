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

// State of the station connection that the main dialog sets and the pages and test dialogs read.
extern std::atomic<int> g_connectResult;    // -99 until a connection attempt ends
extern std::atomic<int> g_connectionState;  // kConnected or kNotConnected
inline constexpr int kConnected = 2;        // a station page was given to a found station
inline constexpr int kNotConnected = 4;     // also while the chip page holds the Strixel port

// The self-test run's shared state: written by the run's worker, the pages and the main dialog,
// polled by their timers.
extern std::atomic<bool> g_cancelTests;       // the user asked to cancel; the tests poll it
extern std::atomic<bool> g_testRunEnded;      // the run's worker has finished
extern std::atomic<bool> g_testLoopEnded;     // a run ended early through cancellation
extern std::atomic<int> g_iteration;          // shown in status line 3; 1 at the start of a run
extern std::atomic<int> g_failureCount;       // failures counted in the current run
extern std::atomic<int> g_testStatus;         // 99 while a run starts, then 1 passed, 0 failed
extern std::atomic<bool> g_testLogAvailable;  // a report was written since the program started

// Which tests and thresholds suit the chosen station: set when its page is chosen (and by the
// pages' test buttons), cleared before each choice.
extern std::atomic<bool> g_familyTb2;
extern std::atomic<bool> g_familyTb3;
extern std::atomic<bool> g_familyTb2Pro;
extern std::atomic<bool> g_familyCorrin;
extern std::atomic<bool> g_familyBrindle;
extern std::atomic<bool> g_familyCamera;
extern std::atomic<bool> g_cameraWarmup;
// Clears the seven flags above.
void ClearStationFamilyFlags();

// 1 while the IMU page opened the inertial response test (its magnetometer rows apply), else 0.
extern std::atomic<int> g_imuPageActive;

// Puts every value above back to its start-of-program state (tests).
void ResetAppGlobalsForTests();
