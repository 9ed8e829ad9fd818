// The values the live display shows at each refresh: the magnetometer axis a packet's flags
// name is replaced, the other two hold what the last refresh showed.
#include <gtest/gtest.h>

#include <vector>

#include "sample/StreamDisplay.h"

namespace {

SxData record(int type, int flags, int mag) {
    SxData d = {};
    d.type = static_cast<uint8_t>(type);
    d.flags = static_cast<uint8_t>(flags);
    d.mag = static_cast<int16_t>(mag);
    d.deltaTheta[0] = 160;
    return d;
}

struct Refresh {
    SxData newest;       // the record the refresh shows
    double mag[3];       // gauss, as shown afterwards
    double deltaThetaX;  // mrad: always taken from the newest record
};

TEST(StreamDisplayValues, MagnetometerAxesHoldTheirShownValuesAcrossRefreshes) {
    const std::vector<Refresh> refreshes = {
        {record(2, 2, 4000), {0, 1.0, 0}, 16.0},        // Y only, compact scale for the rest
        {record(2, 0, 8000), {0, 1.0, 0}, 16.0},        // no axis named: all three held
        {record(4, 1, -2000), {-0.5, 1.0, 0}, 1.0},     // X replaced, full scale for the rest
        {record(4, 0x83, 400), {-0.5, 1.0, 0.1}, 1.0},  // Z: only bits 1:0 name the axis
        {record(4, 0x02, 0), {-0.5, 0.0, 0.1}, 1.0},    // a named axis takes a zero too
    };
    DisplayValues shown = {};
    for (size_t i = 0; i < refreshes.size(); ++i) {
        refreshDisplayValues(refreshes[i].newest, shown);
        for (int axis = 0; axis < 3; ++axis)
            EXPECT_DOUBLE_EQ(shown.mag[axis], refreshes[i].mag[axis]) << "refresh " << i << " axis " << axis;
        EXPECT_DOUBLE_EQ(shown.deltaTheta[0], refreshes[i].deltaThetaX) << "refresh " << i;
    }
}

}  // namespace
