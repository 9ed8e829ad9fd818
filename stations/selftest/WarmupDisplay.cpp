/*
 * Turns an IMU temperature into the warm-up text lines and a marked bar. WarmupLines first takes
 * the new reading into the shared lowest and highest and then draws the bar from them, so the
 * brackets already include it; ShowImuWarmup writes the lines out.
 */
#include "stations/selftest/WarmupDisplay.h"

#include <cstdio>

// The start values are reversed so that the first ordinary reading becomes both lowest and
// highest.
float g_warmupLowest = 1000.0f;
float g_warmupHighest = -1000.0f;

namespace {
constexpr const char* kBar = "0 C \t [------------------------------------------------------------] \t 60 C";

// Whole degrees, truncated; far outside the bar (and NaN) held to a value that stays outside it.
long wholeDegrees(double v) {
    constexpr double kFar = 1e6;
    // Converting NaN or a value too large for long is undefined. The negated comparison also
    // catches NaN, for which every ordering test is false.
    if (!(v > -kFar)) return -static_cast<long>(kFar);
    if (!(v < kFar)) return static_cast<long>(kFar);
    return static_cast<long>(v);
}

void mark(std::string& bar, long position, char ch) {
    if (position >= 0 && position < static_cast<long>(bar.size())) bar[static_cast<size_t>(position)] = ch;
}

std::string formatted(const char* fmt, double value) {
    char text[64];
    std::snprintf(text, sizeof text, fmt, value);
    return text;
}
}  // namespace

std::string WarmupBar(double t, float lowest, float highest) {
    std::string bar = kBar;
    if (t < 10)
        mark(bar, 1, '|');
    else if (t > 10 && t < 50)
        mark(bar, wholeDegrees(t), '|');
    // Degrees serve directly as character positions in the string: 21.7 and 35.2 put '(' at 20 and
    // ')' at 36.
    const long low = wholeDegrees(lowest), high = wholeDegrees(highest);
    if (low != high) {
        mark(bar, low - 1, '(');
        mark(bar, high + 1, ')');
    }
    return bar;
}

std::vector<LineText> WarmupLines(double t, float initialTemperature, double elapsedSeconds) {
    if (t < g_warmupLowest) g_warmupLowest = static_cast<float>(t);
    if (t > g_warmupHighest) g_warmupHighest = static_cast<float>(t);
    // 125.9 seconds shows as 2 minutes, 5 seconds.
    const int seconds = static_cast<int>(elapsedSeconds);
    char elapsed[64];
    std::snprintf(elapsed, sizeof elapsed, "TIME ELAPSED: %d Minutes, %d Seconds", seconds / 60,
                  seconds % 60);
    return {
        {3, formatted("CURRENT IMU TEMPERATURE: %0.2f C", t)},
        {4, formatted("INITIAL IMU TEMPERATURE: %0.2f C", initialTemperature)},
        {5, elapsed},
        {7, WarmupBar(t, g_warmupLowest, g_warmupHighest)},
    };
}

void ShowImuWarmup(double temperature, float initialTemperature, double elapsedSeconds) {
    WriteStatusLines(WarmupLines(temperature, initialTemperature, elapsedSeconds));
}
