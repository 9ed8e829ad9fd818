// The tables of a station connection: the page and family of a chosen device, the names of the
// station types, and the station chooser's rows.
#include <gtest/gtest.h>

#include "app/shared/AppGlobals.h"
#include "stations/connection/StationPages.h"

namespace {

using P = StationPageKind;
using F = StationFamily;

TEST(StationPagesTest, EachStationTypeGetsItsPageAndFamily) {
    const struct {
        int deviceClass, type;
        StationPageChoice expected;
    } cases[] = {
        {0, 21, {P::Imu, F::Tb3}},
        {0, 55, {P::Imu, F::Tb2}},
        {0, 56, {P::Imu, F::Tb2}},
        {0, 58, {P::Imu, F::Tb2}},
        {0, 59, {P::Imu, F::Tb2}},
        {0, 60, {P::Imu, F::Tb2Pro}},
        {0, 61, {P::Imu, F::Tb2Pro}},
        {0, 62, {P::Imu, F::Tb3}},
        {0, 70, {P::Corrin, F::Corrin}},
        {0, 99, {P::Corrin, F::Corrin}},
        {0, 100, {P::Brindle, F::Brindle}},
        {0, 127, {P::Brindle, F::Brindle}},
        {0, 128, {P::Brindle, F::Brindle}},
        {0, 129, {P::Brindle, F::Brindle}},
        // No page: the first Lumo, the pen, and types outside every range.
        {0, 20, {}},
        {0, 63, {}},
        {0, 54, {}},
        {0, 130, {}},
        {0, 0, {}},
        // A camera gets the camera page whatever its station is, and no family.
        {1, 62, {P::Camera, F::None}},
        {1, 0, {P::Camera, F::None}},
        {3, 131, {P::Strixel, F::None}},
        // Classes the chooser never offers.
        {2, 62, {}},
        {5, 100, {}},
    };
    for (const auto& c : cases)
        EXPECT_EQ(ChooseStationPage(c.deviceClass, c.type), c.expected) << c.deviceClass << ", " << c.type;
}

TEST(StationPagesTest, AFamilySetsItsOwnFlagOnly) {
    const struct {
        F family;
        std::atomic<bool>* flag;
    } cases[] = {
        {F::Tb2, &g_familyTb2},       {F::Tb3, &g_familyTb3},         {F::Tb2Pro, &g_familyTb2Pro},
        {F::Corrin, &g_familyCorrin}, {F::Brindle, &g_familyBrindle}, {F::None, nullptr},
    };
    std::atomic<bool>* all[] = {&g_familyTb2,     &g_familyTb3,    &g_familyTb2Pro, &g_familyCorrin,
                                &g_familyBrindle, &g_familyCamera, &g_cameraWarmup};
    for (const auto& c : cases) {
        ClearStationFamilyFlags();
        SetStationFamilyFlag(c.family);
        for (std::atomic<bool>* f : all) EXPECT_EQ(f->load(), f == c.flag) << static_cast<int>(c.family);
    }
    ClearStationFamilyFlags();
}

TEST(StationPagesTest, StationTypesHaveTheirShowInfoNames) {
    const struct {
        int type;
        const char* name;
        bool supported;
    } cases[] = {
        {21, "LUMERET", true},
        {20, "Unsupported Device (Lumo 1)", false},
        {62, "TAMBLIN 3", true},
        {60, "TAMBLIN 2", true},
        {61, "TAMBLIN 2", true},
        {56, "TB2+", true},
        {58, "TB2+", true},
        {59, "Tamblin BT", true},
        {70, "VT-310 CORRIN", true},
        {99, "VT-310 CORRIN", true},
        {100, "VT-310 BRINDLE", true},
        {127, "VT-310 BRINDLE", true},
        {128, "VT-520 QUILL", true},
        {129, "VT-310 BRINDLE", true},
        {55, "HALDEN", true},
        {63, "Unsupported Device", false},
        {130, "Unsupported Device", false},
        {-1, "Unsupported Device", false},
    };
    for (const auto& c : cases) {
        const StationTypeName n = NameOfStationType(c.type);
        EXPECT_STREQ(n.name, c.name) << c.type;
        EXPECT_EQ(n.supported, c.supported) << c.type;
    }
}

TEST(StationPagesTest, ChooserRowsNameThePortTheKindAndTheModel) {
    EXPECT_EQ(ChooserRowText(0, 0, "TB3"), "PORT 01: IMU - (TB3)");
    EXPECT_EQ(ChooserRowText(1, 11, "Unknown"), "PORT 12: Camera - (Unknown)");
    EXPECT_EQ(ChooserRowText(3, 31, "Sliver"), "PORT 32: Strixel - (Sliver)");
}

TEST(StationPagesTest, ARowStandsForTheDeviceInListOrder) {
    // Two IMUs, one camera, two VSDP devices.
    const ChooserChoice expected[] = {{0, 0}, {0, 1}, {1, 0}, {3, 0}, {3, 1}};
    for (int row = 0; row < 5; ++row) EXPECT_EQ(ChooserRowChoice(row, 2, 1), expected[row]) << row;
    // Without IMUs the cameras come first; without cameras the VSDP devices follow the IMUs.
    EXPECT_EQ(ChooserRowChoice(0, 0, 1), (ChooserChoice{1, 0}));
    EXPECT_EQ(ChooserRowChoice(2, 2, 0), (ChooserChoice{3, 0}));
}

}  // namespace
