// The library log written from several threads at once.
#include <gtest/gtest.h>

#include <string>
#include <thread>
#include <vector>

#include "devlib/osutil.h"
#include "devlib/timeutil.h"
#include "tests/support/envguard.h"
#include "tests/support/tempdir.h"

namespace {

class OsutilLog : public ::testing::Test {
  protected:
    void SetUp() override {
        osutilResetForTests();
        timeutilResetForTests();
    }
    void TearDown() override { osutilResetForTests(); }
    std::string log() const { return work.read("vtcore.log"); }

    tbtest::TempDir work;
    tbtest::CwdGuard cwd{work.path()};
    tbtest::EnvGuard logOn{"VT_NOLOG"};
};

TEST_F(OsutilLog, LinesFromSeveralThreadsStayWholeAndTheFirstDecisionIsTakenOnce) {
    // The old line has to go exactly once. If two threads each took their message for the run's
    // first, the later one would wipe lines already written and the count would fall short of
    // 1600.
    work.write("vtcore.log", "stale\n");
    constexpr int kThreads = 8, kLines = 200;
    std::vector<std::thread> threads;
    for (int t = 0; t < kThreads; ++t)
        threads.emplace_back([t] {
            // Every line ends in 100 copies of its thread's own letter, 'a' to 'h', so bytes from
            // another thread would show in that tail.
            std::string text =
                "thread " + std::to_string(t) + " " + std::string(100, static_cast<char>('a' + t));
            for (int i = 0; i < kLines; ++i) osutilLog(text.c_str());
        });
    for (auto& th : threads) th.join();
    std::string all = log();
    size_t lines = 0, pos = 0;
    while (pos < all.size()) {
        size_t end = all.find('\n', pos);
        // Has to end the test at once: with npos, end + 1 would wrap to 0 and the loop would start
        // over without end.
        ASSERT_NE(end, std::string::npos);
        std::string line = all.substr(pos, end - pos);
        ASSERT_EQ(line.rfind("[00000.000] thread ", 0), 0u) << line;
        char tag = line.back();
        EXPECT_EQ(line.substr(line.size() - 100), std::string(100, tag)) << "a line mixed with another";
        ++lines;
        pos = end + 1;
    }
    EXPECT_EQ(lines, static_cast<size_t>(kThreads * kLines)) << "every line kept, the old file dropped once";
}

}  // namespace
