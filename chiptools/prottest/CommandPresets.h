#pragma once

#include <string>
#include <vector>

// The command interface's ready-made frames. No window code.

struct CommandPreset {
    std::string label;  // what the list shows
    std::string hex;    // what is sent
};

// The seven presets in list order. The calibration save carries the chip's access code, which
// is sent but never shown: its list entry hides the code and the checksum that follows from it.
std::vector<CommandPreset> CommandPresets();
