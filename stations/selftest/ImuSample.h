#pragma once
// One sample of the current station's IMU as the tests judge it, and the status lines a test
// writes as a list.
#include <array>
#include <string>
#include <vector>

// Order of the six raw counts.
enum ImuAxis { kAccelX, kAccelY, kAccelZ, kGyroX, kGyroY, kGyroZ };
inline constexpr int kImuAxisCount = 6;

struct ImuSample {
    // The first six sensor words, read as unsigned raw counts (0 to 65535).
    std::array<int, kImuAxisCount> counts{};
    double temperature = 0.0;  // degrees Celsius
};

// A text for one of the 27 status lines.
struct LineText {
    int line = 0;
    std::string text;
    bool operator==(const LineText&) const = default;
};

// Writes each text into its status line.
void WriteStatusLines(const std::vector<LineText>& lines);
