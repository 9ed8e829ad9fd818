#pragma once
// The chip connection shared by the chip page and every chip tool: one Strixel chip on one
// serial port. The page's search worker and the UI thread both write these, so the scalars are
// atomic. The register image and its view copy are plain: they are written by one thread at a
// time (a read runs on the UI thread or on the search worker while the page is disabled).

#include <array>
#include <atomic>
#include <cstdint>

#include "devlib/vsdp/vsdp.h"

// Serial port index of the chip (COM number minus 1).
extern std::atomic<int> g_sxPort;
// Bus address 0-7; the high nibble of every command's address/command byte.
extern std::atomic<uint8_t> g_sxAddress;
// Baud rate of the chip's port; 115200 at start.
extern std::atomic<int> g_sxBaudRate;
// The chip's port is open and a chip answered on it.
extern std::atomic<bool> g_sxPortOpen;
// Copy of the page's Slow Power On box, read by the data viewer.
extern std::atomic<bool> g_sxSlowPowerOn;
// The chip's registers may differ from g_sxRegisters: the next report reads them all again.
extern std::atomic<bool> g_sxRegistersChanged;

using SxRegisterImage = std::array<uint8_t, VSDP_REGISTER_COUNT>;
// The registers as last read from the chip; register writes of the tools update it.
extern SxRegisterImage g_sxRegisters;
// The copy that is reported, shown and logged.
extern SxRegisterImage g_sxRegisterView;

// Puts every value above back to its start-of-program state (tests).
void ResetChipGlobalsForTests();
