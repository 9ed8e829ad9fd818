// The Linux sxk_sample on a pseudo-terminal, its serial devices in a folder of its own.
#pragma once

#include <memory>
#include <string>

#include "tests/sample/support/PtyProgram.h"
#include "tests/support/tempdir.h"

// Path of the built program.
std::string sampleProgramPath();

class SampleProgram {
  public:
    SampleProgram();

    // Folder that stands for /dev: link a device's terminal here as "ttyS<n>" or "ttyUSB<n>".
    const tbtest::TempDir& devDir() const { return devDir_; }
    void linkDevice(const std::string& terminalPath, const std::string& name);

    // Starts the program (devices linked before are the ones it finds).
    PtyProgram& start();
    PtyProgram& program() { return *program_; }

    // Waits for the menu's prompt, then types the choice and its Enter.
    bool choose(int option);
    // Waits for "Press return to continue" and presses Enter.
    bool pressReturn();

  private:
    tbtest::TempDir devDir_;
    std::unique_ptr<PtyProgram> program_;
};
