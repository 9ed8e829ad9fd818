// The hub tests' memory check: the address moves on over the passes and wraps after 10; the
// sum weighs byte 4 five times.
#include <gtest/gtest.h>

#include <vector>

#include "stations/utilities/HubMemory.h"

TEST(HubMemory, TheAddressRunsFromZeroToTenAndBack) {
    std::vector<int> seen;
    int address = 0;
    for (int pass = 0; pass < 13; ++pass) {
        seen.push_back(address);
        address = NextHubMemoryAddress(address);
    }
    EXPECT_EQ(seen, (std::vector<int>{0, 1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 0, 1}));
}

TEST(HubMemory, TheSumTakesByteFourFiveTimesAndAddsFive) {
    const uint8_t zeros[kHubMemoryBytes] = {};
    EXPECT_EQ(HubMemorySum(zeros), 5);
    const uint8_t bytes[kHubMemoryBytes] = {1, 2, 3, 4, 200, 99, 99, 99};
    EXPECT_EQ(HubMemorySum(bytes), 5 * 200 + 4 + 3 + 2 + 1 + 5) << "bytes unsigned, 5 to 7 left out";
}
