/*
 * Gives the program a temporary device folder through SXK_DEV_DIR and keeps in step with it by
 * typing an answer only after its prompt has appeared.
 */
#include "tests/sample/support/SampleProgram.h"

#include <unistd.h>

#include <cstdlib>
#include <stdexcept>

std::string sampleProgramPath() {
    return SXK_SAMPLE_PATH;
}

SampleProgram::SampleProgram() = default;

void SampleProgram::linkDevice(const std::string& terminalPath, const std::string& name) {
    if (symlink(terminalPath.c_str(), devDir_.file(name).c_str()) != 0)
        throw std::runtime_error("symlink failed");
}

PtyProgram& SampleProgram::start() {
    // Must come before choose, pressReturn or program, which dereference program_. A second call
    // destroys the earlier PtyProgram, killing its child if not yet reaped.
    program_ = std::make_unique<PtyProgram>(
        sampleProgramPath(), std::map<std::string, std::string>{{"SXK_DEV_DIR", devDir_.path()}});
    return *program_;
}

bool SampleProgram::choose(int option) {
    if (!program_->waitFor("Choice: ")) return false;
    program_->type(std::to_string(option) + "\r");
    return true;
}

bool SampleProgram::pressReturn() {
    if (!program_->waitFor("Press return to continue")) return false;
    program_->type("\r");
    return true;
}
