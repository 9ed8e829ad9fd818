// The program's file door under writers at once: writers that append to one file as the disk
// fills and empties lose no line they were told was written, and keep whole lines only.
#include <gtest/gtest.h>

#include <atomic>
#include <cstdio>
#include <fstream>
#include <iterator>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

#include "platform/writefile.h"
#include "tests/support/fullfs.h"
#include "tests/support/tempdir.h"

namespace {

using platform::WriteMode;

// Writers that append to one file take turns around each write, so none writes while another
// takes a line back: as the disk fills and empties again and again, every line a writer was told
// was written is in the file, whole and once, and no other.
TEST(WriteFile, WritersAppendingToOneFileAsTheDiskFillsAndEmptiesLoseNoLineTheyWereToldWasWritten) {
    tbtest::TempDir dir;
    dir.write("disk/.keep", "");
    const std::string disk = dir.file("disk");
    const std::string path = disk + "/shared.log";
    constexpr int kWriters = 2, kLines = 400;
    std::vector<std::vector<bool>> written(kWriters, std::vector<bool>(kLines, false));
    std::string content;
    const std::string skipped = tbtest::RunOnFullFileSystem(disk, [&] {
        std::atomic<bool> done{false};
        std::thread disker([&] {
            // The filler is emptied (room) and filled again, over and over.
            while (!done) ASSERT_EQ(tbtest::RefillFileSystem(disk), "");
        });
        std::vector<std::thread> writers;
        for (int w = 0; w < kWriters; ++w) {
            writers.emplace_back([&, w] {
                platform::GrowingFile log;
                ASSERT_TRUE(log.open(path, WriteMode::Append));
                for (int n = 0; n < kLines; ++n)
                    written[w][n] =
                        log.writeLines("writer " + std::to_string(w) + " line " + std::to_string(n) + " " +
                                       std::string(300, 'x') + " END\n");
                log.close();
            });
        }
        for (std::thread& t : writers) t.join();
        done = true;
        disker.join();
        std::ifstream in(path, std::ios::binary);
        content.assign(std::istreambuf_iterator<char>(in), {});
    });
    if (!skipped.empty()) GTEST_SKIP() << skipped;
    std::vector<std::vector<int>> found(kWriters, std::vector<int>(kLines, 0));
    std::istringstream lines(content);
    for (std::string line; std::getline(lines, line);) {
        int w = -1, n = -1;
        ASSERT_EQ(std::sscanf(line.c_str(), "writer %d line %d", &w, &n), 2) << line;
        ASSERT_TRUE(w >= 0 && w < kWriters && n >= 0 && n < kLines) << line;
        EXPECT_EQ(line, "writer " + std::to_string(w) + " line " + std::to_string(n) + " " +
                            std::string(300, 'x') + " END");
        ++found[w][n];
    }
    EXPECT_TRUE(content.empty() || content.back() == '\n');
    int refused = 0;
    for (int w = 0; w < kWriters; ++w) {
        for (int n = 0; n < kLines; ++n) {
            EXPECT_EQ(found[w][n], written[w][n] ? 1 : 0) << "writer " << w << " line " << n;
            refused += !written[w][n];
        }
    }
    EXPECT_GT(refused, 0) << "the disk was full at times";
}

}  // namespace
