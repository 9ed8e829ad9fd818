#include "chiptools/viewer/AutomationFiles.h"

#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <limits>

#include "platform/clock.h"
#include "platform/folders.h"
#include "platform/writefile.h"

namespace sxview {

namespace {

constexpr int kLineLength = 31;
// The 17 lines read take at most 544 bytes; a file a hundred times that is no automation file.
constexpr size_t kFileMaxBytes = 64 * 1024;
constexpr int kRetries = 10;

// Up to n lines of at most kLineLength characters, line ends removed; missing lines are empty.
void readLines(std::FILE* f, char (*lines)[kLineLength + 1], int n) {
    for (int i = 0; i < n; ++i) {
        lines[i][0] = '\0';
        if (!std::fgets(lines[i], kLineLength + 1, f)) continue;
        size_t len = std::strlen(lines[i]);
        if (len > 0 && lines[i][len - 1] != '\n') {
            int c;  // the rest of an over-long line
            while ((c = std::fgetc(f)) != EOF && c != '\n') {
            }
        }
        while (len > 0 && (lines[i][len - 1] == '\n' || lines[i][len - 1] == '\r')) lines[i][--len] = '\0';
    }
}

}  // namespace

AutomationPaths DefaultAutomationPaths() {
    return {platform::settingsPath("C:\\SX_ENV.txt"), platform::settingsPath("C:\\SX_SETUP.txt")};
}

int16_t ScaleEnvironmentValue(int index, double value) {
    static const double kScale[5] = {327.68, 163.84, 32.768, 163.84, 13.1072};
    const double scaled = std::trunc(value * kScale[index < 0 || index > 4 ? 0 : index]);
    if (!std::isfinite(scaled)) return 0;
    // Kept to the low 16 bits, as a 32-bit value stored into 16 would be: 100 gives 0x8000.
    const double wrapped = std::fmod(scaled, 65536.0);
    const long long bits = static_cast<long long>(wrapped) & 0xFFFF;
    return static_cast<int16_t>(static_cast<uint16_t>(bits));
}

AutomationPoll PollAutomationFiles(const AutomationPaths& paths, AutomationState& state) {
    AutomationPoll result;
    for (int attempt = 0; attempt <= kRetries; ++attempt) {
        // A FIFO, folder or dangling link in a file's place, or a file over the limit, is a file
        // that cannot be opened.
        std::FILE* env = platform::openStreamForReading(paths.environment, kFileMaxBytes);
        std::FILE* setup = platform::openStreamForReading(paths.setup, kFileMaxBytes);
        if (!env || !setup) {
            state.mode = false;
            if (env) std::fclose(env);
            if (setup) std::fclose(setup);
            return result;
        }
        state.mode = true;
        char envLines[6][kLineLength + 1];
        char setupLines[17][kLineLength + 1];
        readLines(env, envLines, 6);
        readLines(setup, setupLines, 17);
        std::fclose(env);
        std::fclose(setup);
        bool complete = true;
        for (auto& line : envLines) complete = complete && line[0] != '\0';
        if (!complete) {
            if (attempt < kRetries) platform::sleepSeconds(0.010);
            continue;
        }
        for (int i = 0; i < 17; ++i)
            state.setup[i] = static_cast<uint16_t>(std::strtol(setupLines[i], nullptr, 10));
        for (int i = 0; i < 5; ++i)
            state.environment[i] = ScaleEnvironmentValue(i, std::strtod(envLines[i], nullptr));
        const long command = std::strtol(envLines[5], nullptr, 10);
        result.read = true;
        result.command = command == 1   ? AutomationCommand::Start
                         : command == 2 ? AutomationCommand::Stop
                                        : AutomationCommand::None;
        return result;
    }
    return result;
}

}  // namespace sxview
