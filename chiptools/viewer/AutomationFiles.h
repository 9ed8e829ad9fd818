#pragma once
// The automation files of an outside test rig: an environment file (five values and a command)
// and a set-up file (seventeen values). Polled by the viewer only for factory packet types, which
// never reach it, so as built the poll stays off.
#include <cstdint>
#include <string>

namespace sxview {

struct AutomationPaths {
    std::string environment;  // "C:\\SX_ENV.txt" mapped into the settings folder
    std::string setup;        // "C:\\SX_SETUP.txt"
};
AutomationPaths DefaultAutomationPaths();

enum class AutomationCommand { None, Start, Stop };

struct AutomationState {
    bool mode = false;            // on while both files can be opened
    int16_t environment[5] = {};  // E1..E5 scaled into 16 bits
    uint16_t setup[17] = {};      // low 16 bits of S1..S17
};

struct AutomationPoll {
    bool read = false;  // both files read with a full environment file
    AutomationCommand command = AutomationCommand::None;
};

// One poll: opens both files (mode off when either is missing, or a FIFO, folder or dangling link
// stands in its place; a link to a file is read), reads them, retrying up to ten times 10 ms apart while an
// environment line is empty, and stores the values.
AutomationPoll PollAutomationFiles(const AutomationPaths& paths, AutomationState& state);

// E1 x 327.68, E2 x 163.84, E3 x 32.768, E4 x 163.84, E5 x 13.1072, truncated toward zero, kept
// to 16 bits.
int16_t ScaleEnvironmentValue(int index, double value);

}  // namespace sxview
