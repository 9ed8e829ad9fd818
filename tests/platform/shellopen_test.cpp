#include "platform/shellopen.h"

#include <gtest/gtest.h>
#include <sys/stat.h>

#include <string>

#include "platform/clock.h"
#include "tests/support/envguard.h"
#include "tests/support/tempdir.h"

namespace {

TEST(ShellOpen, ThePathReachesTheViewerAsOneUninterpretedArgument) {
    tbtest::TempDir dir;
    std::string out = dir.file("args");
    // The script writes to a second name and renames it, so the reading loop sees either nothing
    // or the whole line.
    std::string script = dir.write("bin/xdg-open", "#!/bin/sh\nprintf '%s|%s\\n' \"$#\" \"$1\" > '" + out +
                                                       ".tmp'\nmv '" + out + ".tmp' '" + out + "'\n");
    ASSERT_EQ(chmod(script.c_str(), 0755), 0);
    tbtest::EnvGuard path("PATH", dir.file("bin") + ":/usr/bin:/bin");

    const std::string report = dir.file("Data/Self Test; rm -rf $HOME `x` Report.txt");
    ASSERT_TRUE(platform::shellOpen(report));
    std::string got;
    double deadline = platform::monotonicSeconds() + 10;
    // The viewer runs as its own process, so its output is awaited for up to 10 s.
    while (got.empty() && platform::monotonicSeconds() < deadline) {
        platform::sleepSeconds(0.01);
        got = dir.read("args");
    }
    EXPECT_EQ(got, "1|" + report + "\n");
}

TEST(ShellOpen, AMissingViewerFails) {
    tbtest::TempDir dir;
    tbtest::EnvGuard path("PATH", dir.path());
    EXPECT_FALSE(platform::shellOpen("/tmp/x.txt"));
}

}  // namespace
