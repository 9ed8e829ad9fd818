// Model names and the eLog file.
#include <gtest/gtest.h>
#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <regex>

#include "app/shared/ELog.h"
#include "app/shared/Stations.h"

namespace fs = std::filesystem;

// A type has a meaning only within its class: 128 is one model in class 0 and another in class 3,
// and 7 is known in class 0 alone. The ranges have gaps too: 75 and 99 share a name, but 76 has
// none.
TEST(DeviceModelNameTest, NamesByClassAndStationType) {
    struct Case {
        int cls, type;
        const char* name;
    };
    for (Case c : {Case{0, 7, "Ardent-10"},   Case{0, 20, "Lumo"},     Case{0, 21, "Lumo"},
                   Case{0, 50, "WV"},         Case{0, 51, "QW"},       Case{0, 54, "RN3"},
                   Case{0, 55, "Halden"},     Case{0, 56, "TB2+"},     Case{0, 58, "TB2+"},
                   Case{0, 59, "Tamblin BT"}, Case{0, 61, "TB2 Pro"},  Case{0, 62, "TB3"},
                   Case{0, 63, "TB3 Pen"},    Case{0, 70, "Corrin"},   Case{0, 75, "Corrin"},
                   Case{0, 76, "Unknown"},    Case{0, 99, "Corrin"},   Case{0, 100, "Brindle"},
                   Case{0, 103, "Brindle"},   Case{0, 104, "Unknown"}, Case{0, 129, "Brindle"},
                   Case{0, 128, "Mev Quill"}, Case{0, 130, "Unknown"}, Case{3, 128, "Quill"},
                   Case{3, 130, "Sliver"},    Case{3, 131, "TB4"},     Case{3, 7, "Unknown"},
                   Case{1, 20, "Unknown"},    Case{2, 7, "Unknown"}}) {
        EXPECT_EQ(ModelNameForType(c.cls, c.type), c.name) << c.cls << "/" << c.type;
    }
}

TEST(DeviceModelNameTest, ReadsTheTypeOfTheDeviceAtItsIndex) {
    EXPECT_EQ(DeviceModelName(0, 0), "Unknown");  // no records yet
    // Stands in for the device records: class 0 gives type 62 at index 1 and 7 elsewhere, and any
    // other class gives 131.
    SetStationTypeLookup([](int index, int cls) { return cls == 0 ? (index == 1 ? 62 : 7) : 131; });
    EXPECT_EQ(DeviceModelName(1, 0), "TB3");
    EXPECT_EQ(DeviceModelName(0, 0), "Ardent-10");
    EXPECT_EQ(DeviceModelName(0, 3), "TB4");
    EXPECT_EQ(DeviceModelName(0, 1), "Unknown");  // the camera class has no model names
    // The lookup outlives the test, so it is removed again; the first check above relies on none
    // being set.
    SetStationTypeLookup(nullptr);
}

TEST(ELogTest, NameCarriesTheDateAndOpeningTwiceReplacesTheFile) {
    auto dir = fs::temp_directory_path() / ("tb_elog_" + std::to_string(::getpid()));
    // Only the outer folder is made, so OpenELog has to create Data itself.
    fs::create_directories(dir);
    auto old = fs::current_path();
    fs::current_path(dir);
    OpenELog("Data", "Run");
    EXPECT_TRUE(std::regex_match(g_eLogPath, std::regex(R"(Data/Run_\d\d_\d\d_\d{4}_\d{4}_eLog\.txt)")))
        << g_eLogPath;
    WriteELogLine("first");
    CloseELog();
    // A copy, because the second open sets g_eLogPath again.
    std::string first = g_eLogPath;
    OpenELog("Data", "Run");
    WriteELogLine("second");
    CloseELog();
    // The name goes down to the minute. If the minute turned between the two opens, there are two
    // files and nothing was replaced, so the content is checked only when the names agree.
    if (g_eLogPath == first) {  // same minute
        std::ifstream in(g_eLogPath);
        std::string content((std::istreambuf_iterator<char>(in)), {});
        EXPECT_EQ(content, "second\n");
    }
    // Leave the folder before removing it.
    fs::current_path(old);
    fs::remove_all(dir);
}
