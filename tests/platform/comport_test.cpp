/*
 * Checks how a COM number becomes a device path, with the built-in map and with a folder named by
 * VT_COMDIR. Numbers below 1 give an empty path either way.
 */
#include "platform/comport.h"

#include <gtest/gtest.h>

#include "tests/support/envguard.h"

namespace {

// COM1 to COM16 count from ttyS0 and COM17 to COM32 from ttyUSB0, so 17 gives 17 - 17 = 0.
TEST(ComDevicePath, TheDefaultMapCoversCom1To32) {
    tbtest::EnvGuard noDir("VT_COMDIR");
    const std::pair<int, const char*> cases[] = {
        {1, "/dev/ttyS0"},
        {16, "/dev/ttyS15"},
        {17, "/dev/ttyUSB0"},
        {32, "/dev/ttyUSB15"},
        {33, ""},
        {0, ""},
        {-3, ""},
    };
    for (auto [com, path] : cases) EXPECT_EQ(platform::comDevicePath(com), path) << com;
}

TEST(ComDevicePath, AComFolderReplacesTheMapForEveryNumber) {
    for (const char* dir : {"/tmp/ports", "/tmp/ports/"}) {
        tbtest::EnvGuard env("VT_COMDIR", dir);
        EXPECT_EQ(platform::comDevicePath(1), "/tmp/ports/COM1") << dir;
        EXPECT_EQ(platform::comDevicePath(40), "/tmp/ports/COM40") << dir;
        EXPECT_EQ(platform::comDevicePath(0), "");
    }
    tbtest::EnvGuard empty("VT_COMDIR", "");
    EXPECT_EQ(platform::comDevicePath(2), "/dev/ttyS1") << "an empty setting is no setting";
}

}  // namespace
