/*
 * Gives the shared flags and counters their starting values and restores them for tests. These
 * values stand both in the definitions and in the reset, so a change to one belongs in the other
 * too. Each atomic is stored on its own, so another thread can see a reset half done.
 */
#include "app/shared/AppGlobals.h"

std::atomic<int> g_portsToSearch{64};
std::atomic<bool> g_sxSlowMode{false};
// Not atomic, so a write must not overlap a read on another thread.
std::string g_programFolder;
std::atomic<int> g_connectResult{-99};
std::atomic<int> g_connectionState{kNotConnected};
std::atomic<bool> g_cancelTests{false};
std::atomic<bool> g_testRunEnded{false};
std::atomic<bool> g_testLoopEnded{false};
std::atomic<int> g_iteration{0};
std::atomic<int> g_failureCount{0};
std::atomic<int> g_testStatus{0};
std::atomic<bool> g_testLogAvailable{false};
std::atomic<bool> g_familyTb2{false};
std::atomic<bool> g_familyTb3{false};
std::atomic<bool> g_familyTb2Pro{false};
std::atomic<bool> g_familyCorrin{false};
std::atomic<bool> g_familyBrindle{false};
std::atomic<bool> g_familyCamera{false};
std::atomic<bool> g_cameraWarmup{false};
std::atomic<int> g_imuPageActive{0};

void ClearStationFamilyFlags() {
    // The list holds pointers because atomics cannot be copied. A flag left out of it would keep
    // its value from one station choice to the next.
    for (std::atomic<bool>* flag : {&g_familyTb2, &g_familyTb3, &g_familyTb2Pro, &g_familyCorrin,
                                    &g_familyBrindle, &g_familyCamera, &g_cameraWarmup})
        flag->store(false);
}

void ResetAppGlobalsForTests() {
    g_portsToSearch = 64;
    g_sxSlowMode = false;
    g_programFolder.clear();
    g_connectResult = -99;
    g_connectionState = kNotConnected;
    g_cancelTests = false;
    g_testRunEnded = false;
    g_testLoopEnded = false;
    g_iteration = 0;
    g_failureCount = 0;
    g_testStatus = 0;
    g_testLogAvailable = false;
    ClearStationFamilyFlags();
    g_imuPageActive = 0;
}
