/*
 * Defines the chip connection state and a reset that repeats the initial values, so a changed
 * initialiser must be changed there too.
 */
#include "chiptools/common/ChipGlobals.h"

namespace {
constexpr int kStartBaudRate = 115200;
}

std::atomic<int> g_sxPort{0};
std::atomic<uint8_t> g_sxAddress{0};
std::atomic<int> g_sxBaudRate{kStartBaudRate};
std::atomic<bool> g_sxPortOpen{false};
std::atomic<bool> g_sxSlowPowerOn{false};
// Starts true because the zeroed image below was not read from a chip.
std::atomic<bool> g_sxRegistersChanged{true};
SxRegisterImage g_sxRegisters{};
SxRegisterImage g_sxRegisterView{};

void ResetChipGlobalsForTests() {
    g_sxPort = 0;
    g_sxAddress = 0;
    g_sxBaudRate = kStartBaudRate;
    g_sxPortOpen = false;
    g_sxSlowPowerOn = false;
    g_sxRegistersChanged = true;
    g_sxRegisters.fill(0);
    g_sxRegisterView.fill(0);
}
