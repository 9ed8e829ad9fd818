#include "app/shared/AppGlobals.h"

std::atomic<int> g_portsToSearch{64};
std::string g_programFolder;
std::atomic<int> g_connectResult{-99};
std::atomic<int> g_connectionState{4};
std::atomic<bool> g_testLogAvailable{false};
std::atomic<bool> g_cancelTests{false};
std::atomic<bool> g_testLoopEnded{false};
