// Paths that end the program with status 1 after the "Application Error" box, each in a child.
#include <gtest/gtest.h>

#include "app/shared/AppErrors.h"
#include "app/shared/ELog.h"
#include "ui/headless/Session.h"

namespace {
// A regular expression matched against the child's error stream, hence the escaped brackets.
const char* kBoxPattern = "last message box: \\[Application Error\\] ERROR: Application Directory";
}

class AppErrorExitTest : public ::testing::Test {
  protected:
    // This style runs the test program anew for the child instead of going on from a bare fork,
    // which matters because the bodies start a session and threads.
    void SetUp() override { GTEST_FLAG_SET(death_test_style, "threadsafe"); }
};

TEST_F(AppErrorExitTest, ApplicationErrorExitShowsTheBoxAndExitsWithOne) {
    EXPECT_EXIT(
        {
            ui::headless::Session session;
            session.robot().setAutoAnswer(ui::IDOK);
            session.onUi([] { ApplicationErrorExit(); });
        },
        ::testing::ExitedWithCode(1), kBoxPattern);
}

// The exit has to come from the worker itself: if OpenELog returned, the child would run past the
// join and the test would fail.
TEST_F(AppErrorExitTest, ELogThatCannotBeCreatedEndsTheProgramFromAWorkerToo) {
    EXPECT_EXIT(
        {
            ui::headless::Session session;
            session.robot().setAutoAnswer(ui::IDOK);
            std::thread([] { OpenELog("/nonexistent/folder", "Run"); }).join();
        },
        ::testing::ExitedWithCode(1), kBoxPattern);
}

// No session is created here, so there is no box to show.
TEST_F(AppErrorExitTest, WithoutWindowsTheTextGoesToTheErrorStream) {
    EXPECT_EXIT(ApplicationErrorExit(), ::testing::ExitedWithCode(1),
                "Application Error: ERROR: Application Directory");
}
