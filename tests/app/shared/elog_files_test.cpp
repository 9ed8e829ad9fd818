// The eLog file when it cannot be had: an entry planted in its place is a file that cannot be
// created (the box and exit status 1, in a child), and a full disk shows its box once.
#include <gtest/gtest.h>
#include <unistd.h>

#include <cstdio>
#include <ctime>
#include <memory>
#include <string>
#include <vector>

#include "app/shared/ELog.h"
#include "tests/support/envguard.h"
#include "tests/support/fullfs.h"
#include "tests/support/plantedentry.h"
#include "tests/support/tempdir.h"
#include "ui/headless/Session.h"

namespace {

// The file OpenELog("Data", "Run") makes in the minute of at.
std::string eLogNameAt(std::time_t at) {
    std::tm t{};
    localtime_r(&at, &t);
    char name[64];
    std::snprintf(name, sizeof name, "Data/Run_%02d_%02d_%d_%02d%02d_eLog.txt", t.tm_mon + 1, t.tm_mday,
                  t.tm_year + 1900, t.tm_hour, t.tm_min);
    return name;
}

class ELogFiles : public ::testing::Test {
  protected:
    tbtest::TempDir work;
    tbtest::CwdGuard cwd{work.path()};
};

TEST_F(ELogFiles, AnEntryInTheFilesPlaceIsAFileThatCannotBeCreated) {
    // The child forks from this test as it stands, with the entries planted here.
    GTEST_FLAG_SET(death_test_style, "fast");
    work.write("Data/.keep", "");
    for (tbtest::Planted kind : tbtest::kEveryPlanted) {
        SCOPED_TRACE(tbtest::describe(kind));
        // This minute's name and the next one's, so a minute that turns meanwhile changes nothing.
        const std::time_t now = std::time(nullptr);
        std::vector<std::unique_ptr<tbtest::PlantedEntry>> planted;
        for (std::time_t at : {now, now + 60})
            planted.push_back(std::make_unique<tbtest::PlantedEntry>(kind, work.file(eLogNameAt(at))));
        EXPECT_EXIT(
            {
                ::alarm(20);  // an open that waits on the FIFO ends the child another way
                ui::headless::Session session;
                session.robot().setAutoAnswer(ui::IDOK);
                OpenELog("Data", "Run");
                WriteELogLine("through the planted entry");
                CloseELog();
            },
            ::testing::ExitedWithCode(1),
            "last message box: \\[Application Error\\] ERROR: Application Directory");
        for (const auto& p : planted) {
            EXPECT_TRUE(p->outsideUntouched());
            EXPECT_TRUE(p->stillInPlace());
        }
    }
}

TEST_F(ELogFiles, AFullDiskShowsItsBoxOnceAndTheCallerGoesOn) {
    work.write("Data/.keep", "");
    ui::headless::Session session;
    session.robot().setAutoAnswer(ui::IDOK);
    const std::string skipped = tbtest::RunOnFullFileSystem(work.file("Data"), [] {
        OpenELog("Data", "Run");
        WriteELogLine("first");
        WriteELogLine("second");
        CloseELog();
    });
    if (!skipped.empty()) GTEST_SKIP() << skipped;
    const auto boxes = session.record().messageBoxes;
    ASSERT_EQ(boxes.size(), 1u);
    EXPECT_EQ(boxes[0].caption, "Application Error");
    EXPECT_EQ(boxes[0].text,
              "ERROR: The eLog file " + g_eLogPath + " could not be written (No space left on device).");
}

// A line the disk cuts short is taken back, so the next one that finds room starts a line of its
// own; the box is shown once.
TEST_F(ELogFiles, AFullDiskLeavesWholeLinesOnly) {
    work.write("Data/.keep", "");
    ui::headless::Session session;
    session.robot().setAutoAnswer(ui::IDOK);
    const std::string skipped = tbtest::ExpectWholeLinesAcrossAFullDisk(
        work.file("Data"),
        {[] { OpenELog("Data", "Run"); }, [](const std::string& text) { WriteELogLine(text); },
         [] { CloseELog(); }, [] { return g_eLogPath; }});
    if (!skipped.empty()) GTEST_SKIP() << skipped;
    EXPECT_EQ(session.record().messageBoxes.size(), 1u);
}

}  // namespace
