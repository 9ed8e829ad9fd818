// The warm-up display: its bar's marks and its lines.
#include <gtest/gtest.h>

#include <cmath>

#include "stations/selftest/WarmupDisplay.h"
#include "tests/stations/selftest/SelfTestFixture.h"

namespace {

const std::string kEmptyBar = "0 C \t [------------------------------------------------------------] \t 60 C";

// The bar with the given characters replaced.
std::string bar(std::initializer_list<std::pair<int, char>> marks) {
    std::string b = kEmptyBar;
    for (auto [pos, ch] : marks) b[static_cast<size_t>(pos)] = ch;
    return b;
}

TEST(WarmupBarTest, HasSeventyFiveCharacters) {
    EXPECT_EQ(WarmupBar(55.0, 55.0f, 55.0f).size(), 75u);
}

TEST(WarmupBarTest, MarksTheCurrentAndTheSeenTemperatures) {
    const struct {
        double t;
        float lowest, highest;
        std::string expected;
    } cases[] = {
        {9.5, 9.5f, 9.5f, bar({{1, '|'}})},
        {-20.0, -20.0f, -20.0f, bar({{1, '|'}})},
        // No current mark at exactly 10 C, nor from 50 C on.
        {10.0, 10.0f, 10.0f, kEmptyBar},
        {50.0, 50.0f, 50.0f, kEmptyBar},
        {55.0, 55.0f, 55.0f, kEmptyBar},
        {10.5, 10.5f, 10.5f, bar({{10, '|'}})},
        {33.9, 33.9f, 33.9f, bar({{33, '|'}})},
        // Seen temperatures in other whole degrees: brackets just outside them.
        {30.2, 20.7f, 40.1f, bar({{30, '|'}, {19, '('}, {41, ')'}})},
        // Within one whole degree: no brackets.
        {30.2, 30.1f, 30.9f, bar({{30, '|'}})},
        // Brackets outside the bar are not drawn.
        {40.0, -5.0f, 80.0f, bar({{40, '|'}})},
        {40.0, 0.5f, 74.0f, bar({{40, '|'}})},
        {40.0, 1.0f, 73.0f, bar({{40, '|'}, {0, '('}, {74, ')'}})},
        // A temperature far off the scale, or no temperature at all, marks nothing.
        {1e30, -1e30f, 1e30f, kEmptyBar},
        {std::nan(""), 20.0f, 20.0f, kEmptyBar},
    };
    for (const auto& c : cases)
        EXPECT_EQ(WarmupBar(c.t, c.lowest, c.highest), c.expected)
            << c.t << " " << c.lowest << " " << c.highest;
}

class WarmupLinesTest : public SelfTestFixture {
  protected:
    WarmupLinesTest() {
        g_warmupLowest = 1000.0f;
        g_warmupHighest = -1000.0f;
    }
};

TEST_F(WarmupLinesTest, ShowsTemperaturesElapsedTimeAndTheBar) {
    ShowImuWarmup(25.456, 21.0f, 125.9);
    EXPECT_EQ(line(3), "CURRENT IMU TEMPERATURE: 25.46 C");
    EXPECT_EQ(line(4), "INITIAL IMU TEMPERATURE: 21.00 C");
    EXPECT_EQ(line(5), "TIME ELAPSED: 2 Minutes, 5 Seconds");
    EXPECT_EQ(line(7), bar({{25, '|'}}));
}

TEST_F(WarmupLinesTest, KeepsTheLowestAndHighestSeen) {
    for (double t : {24.0, 21.5, 28.2, 26.0}) ShowImuWarmup(t, 24.0f, 0.0);
    EXPECT_FLOAT_EQ(g_warmupLowest, 21.5f);
    EXPECT_FLOAT_EQ(g_warmupHighest, 28.2f);
    EXPECT_EQ(line(7), bar({{26, '|'}, {20, '('}, {29, ')'}}));
}

}  // namespace
