// The status-line buffer.
#include <gtest/gtest.h>

#include <string>

#include "app/shared/StatusLines.h"

TEST(StatusLinesTest, ALineHoldsEightyNineCharactersAndALongerTextIsCut) {
    StatusLines buffer;
    std::string exact(89, 'x');
    buffer.set(0, exact);
    EXPECT_EQ(buffer.get(0), exact);
    buffer.set(1, std::string(200, 'y'));
    EXPECT_EQ(buffer.get(1), std::string(89, 'y'));
    // The 100 letters alone overfill the line, so the "-7" after them is lost and 89 characters
    // remain.
    buffer.format(2, "%s-%d", std::string(100, 'z').c_str(), 7);
    EXPECT_EQ(buffer.get(2).size(), 89u);
    // Valid indexes are 0 to 26. Writes outside them are ignored, and reading there gives an empty
    // text.
    buffer.set(27, "out of range");
    buffer.set(-1, "out of range");
    EXPECT_EQ(buffer.get(27), "");
}

TEST(StatusLinesTest, PartialClearKeepsThePromptLine) {
    StatusLines buffer;
    for (int i = 0; i < kStatusLineCount; ++i) buffer.format(i, "line %d", i);
    buffer.clear(false);
    for (int i = 0; i < 26; ++i) EXPECT_EQ(buffer.get(i), "") << i;
    EXPECT_EQ(buffer.get(26), "line 26");
    buffer.clear(true);
    EXPECT_EQ(buffer.get(26), "");
}
