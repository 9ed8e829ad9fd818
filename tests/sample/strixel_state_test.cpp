// The chip interface's state rules: what it refuses before a chip is connected.
#include <gtest/gtest.h>

#include "sample/Strixel.h"
#include "tests/sample/support/ChipOnPortFixture.h"

using sxktest::ChipOnPort;
using testing::internal::CaptureStdout;
using testing::internal::GetCapturedStdout;

TEST_F(ChipOnPort, StateRulesOfTheInterface) {
    CaptureStdout();
    // Starts at 1 so that the check below proves the refused poll clears it.
    int ready = 1;
    SxData d;
    EXPECT_EQ(sxStopStreaming(), 0);
    EXPECT_EQ(sxReadPacket(&ready), 0);
    EXPECT_EQ(ready, 0);
    EXPECT_EQ(sxGetData(&d), 0);
    EXPECT_EQ(sxStartStreaming(), 0);
    EXPECT_EQ(sxClose(), 1);
    // The four refused calls each print their own message, in call order. Closing without a
    // connection succeeds and prints nothing.
    EXPECT_EQ(GetCapturedStdout(),
              "Not connected\n\nNot streaming\n\nPacket not available\n\nOperation not allowed\n\n");
}
