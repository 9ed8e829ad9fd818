#include "app/shared/AppGlobals.h"

std::atomic<int> g_portsToSearch{64};
std::atomic<bool> g_sxSlowMode{false};
std::string g_programFolder;
std::atomic<int> g_connectResult{-99};
std::atomic<int> g_connectionState{4};
std::atomic<bool> g_testLogAvailable{false};
std::atomic<bool> g_cancelTests{false};
std::atomic<bool> g_testLoopEnded{false};

void ResetAppGlobalsForTests() {
    g_portsToSearch = 64;
    g_sxSlowMode = false;
    g_programFolder.clear();
    g_connectResult = -99;
    g_connectionState = 4;
    g_testLogAvailable = false;
    g_cancelTests = false;
    g_testLoopEnded = false;
}
