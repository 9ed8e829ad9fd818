/*
 * Checks where the program looks for its own folder, its settings and its cache, and how file
 * patterns are matched. The environment is changed through guards that live only as long as their
 * scope, and the searches run in a temporary folder.
 */
#include "platform/folders.h"

#include <errno.h>
#include <gtest/gtest.h>
#include <unistd.h>

#include <filesystem>

#include "platform/filesearch.h"
#include "tests/support/envguard.h"
#include "tests/support/tempdir.h"

namespace {

TEST(Folders, TheProgramFolderHoldsTheRunningProgram) {
    std::string folder = platform::programFolder();
    ASSERT_FALSE(folder.empty());
    // Only the root folder may end in a slash, so callers can add "/" and a name themselves.
    EXPECT_EQ(folder.back() == '/', folder == "/");
    // The test program's own name, as it was started, is the running program.
    const std::string self = std::filesystem::path(program_invocation_name).filename();
    EXPECT_EQ(access((folder + "/" + self).c_str(), X_OK), 0) << folder;
}

// A drive prefix in either case is replaced by the settings folder. A relative path stays relative
// and only has its backslashes turned.
TEST(Folders, FixedDrivePathsLandInTheSettingsFolder) {
    std::string settings = platform::programFolder() + "/settings/";
    const std::pair<const char*, std::string> cases[] = {
        {"c:\\dev\\vtports.ini", settings + "dev/vtports.ini"}, {"C:\\vtports.ini", settings + "vtports.ini"},
        {"c:/SX_SETUP.txt", settings + "SX_SETUP.txt"},         {"Data\\Images", "Data/Images"},
        {"Bin\\test_image.bmp", "Bin/test_image.bmp"},
    };
    for (const auto& [in, out] : cases) EXPECT_EQ(platform::settingsPath(in), out) << in;
}

TEST(Folders, TheCacheFolderFollowsXdgCacheHome) {
    {
        tbtest::EnvGuard xdg("XDG_CACHE_HOME", "/tmp/cachehome");
        EXPECT_EQ(platform::cacheFolder(), "/tmp/cachehome/tollbench");
    }
    tbtest::EnvGuard noXdg("XDG_CACHE_HOME");
    tbtest::EnvGuard home("HOME", "/home/tech");
    EXPECT_EQ(platform::cacheFolder(), "/home/tech/.cache/tollbench");
}

TEST(FileSearch, NamesMatchWhateverTheirCase) {
    tbtest::TempDir dir;
    for (const char* name : {"vtcore1.dsc", "VTCORE2.DSC", "VtCore3.Dsc", "rf12.cfg", ".hidden.dsc"})
        dir.write(name, "");
    using V = std::vector<std::string>;
    // The order is by byte value, capitals before small letters, so VTCORE2 comes ahead of
    // vtcore1.
    EXPECT_EQ(platform::findFiles(dir.path() + "/VTCORE*.dsc"),
              (V{"VTCORE2.DSC", "VtCore3.Dsc", "vtcore1.dsc"}));
    EXPECT_EQ(platform::findFiles(dir.path() + "\\rf??.CFG"), (V{"rf12.cfg"}));
    // The count of five includes the name that starts with a dot.
    EXPECT_EQ(platform::findFiles(dir.path() + "/*.*").size(), 5u);
    EXPECT_TRUE(platform::findFiles(dir.path() + "/none*").empty());
    EXPECT_TRUE(platform::findFiles(dir.file("missing") + "/*").empty());
}

}  // namespace
