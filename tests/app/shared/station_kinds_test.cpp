// The yes-or-no questions asked of a station type, at the edges of their ranges (the names, pages
// and groups have their own tables in the tests of the places that show them).
#include <gtest/gtest.h>

#include "app/shared/StationKinds.h"

namespace {

TEST(StationKindsTest, EachQuestionHoldsItsOwnRange) {
    const struct {
        int type;
        bool showInfoTracker, reportOlderLumo, reportCorrin;
    } cases[] = {
        {19, false, false, false},  {20, false, true, false},   {21, false, true, false},
        {22, false, false, false},  {69, false, false, false},  {70, true, false, true},
        {99, true, false, true},    {100, true, false, false},  {104, true, false, false},
        {105, false, false, false}, {129, false, false, false}, {-1, false, false, false},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(IsTrackerForShowInfo(c.type), c.showInfoTracker) << c.type;
        EXPECT_EQ(IsOlderLumoForSelfTestReport(c.type), c.reportOlderLumo) << c.type;
        EXPECT_EQ(IsCorrinForSelfTestReport(c.type), c.reportCorrin) << c.type;
    }
}

}  // namespace
