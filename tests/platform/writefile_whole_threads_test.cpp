// Files written whole into a folder that another thread swaps, as fast as it can, for a link to
// another folder and back: however the swaps fall, no hidden fresh file is left in either.
#include <gtest/gtest.h>
#include <unistd.h>

#include <atomic>
#include <cstdio>
#include <string>
#include <thread>
#include <vector>

#include "platform/writefile.h"
#include "tests/support/fullfs.h"
#include "tests/support/tempdir.h"

namespace {

TEST(WholeFileRace, AFolderSwappedForALinkAndBackLeavesNoFreshFileInEither) {
    constexpr int kWrites = 5000;
    tbtest::TempDir dir;
    dir.write("cache/.keep", "");
    dir.write("elsewhere/.keep", "");
    const std::string cache = dir.file("cache");
    const std::string moved = dir.file("moved");
    const std::string link = dir.file("link");
    std::atomic<bool> stop{false};
    std::atomic<int> swaps{0};
    std::thread racer([&] {
        while (!stop) {
            // Swapped for a link to the other folder, then put back.
            ::unlink(link.c_str());
            if (::symlink(dir.file("elsewhere").c_str(), link.c_str()) != 0) continue;
            ::rename(cache.c_str(), moved.c_str());
            ::rename(link.c_str(), cache.c_str());
            ::rename(cache.c_str(), link.c_str());
            ::rename(moved.c_str(), cache.c_str());
            ++swaps;
        }
    });
    const std::string text = "the descriptor\n";
    int written = 0;
    for (int i = 0; i < kWrites; ++i) {
        const platform::WriteOutcome outcome = platform::writeWholeFile(
            cache + "/vtcore62.dsc", text.data(), text.size(), platform::Flush::LeftToTheSystem);
        if (outcome == platform::WriteOutcome::Written) ++written;
    }
    stop = true;
    racer.join();
    ::unlink(link.c_str());
    EXPECT_GT(swaps, 100) << "the folder changed while it was written into";
    EXPECT_GT(written, 0);
    for (const char* folder : {"cache", "elsewhere"}) {
        for (const std::string& name : tbtest::FolderNames(dir.file(folder)))
            EXPECT_TRUE(name == ".keep" || name == "vtcore62.dsc") << folder << "/" << name;
    }
    EXPECT_EQ(tbtest::FolderNames(dir.path()), (std::vector<std::string>{"cache", "elsewhere"}));
}

}  // namespace
