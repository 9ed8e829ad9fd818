// Screenshots, the command string controls, and the logging options and comments dialogs.
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cstdio>
#include <filesystem>
#include <string>

#include "chiptools/viewer/DLG_Comments.h"
#include "chiptools/viewer/DLG_SX_DataLogging.h"
#include "tests/chiptools/viewer/ViewerFixture.h"
#include "tests/support/bitmapfiles.h"
#include "tests/support/fullfs.h"
#include "tests/support/plantedentry.h"

namespace {

using namespace viewertest;

// Numbers 0000 and 0001 are taken beforehand, so the search for a free name must end at 0002; the
// box, the file and its pixels are then checked in turn.
TEST_F(ViewerFixture, ScreenshotTakesTheFirstFreeNumberAndIsAPngOfTheWindow) {
    useLine(3, 10, 0);
    open();
    tbtest::TempDir& dir = program;
    dir.write("Data/1234/ScreenShot_0000.png", "x");
    dir.write("Data/1234/ScreenShot_0001.png", "x");
    // Without an automatic answer the message box stays open until answerMessageBox answers it and
    // hands back its caption and text.
    robot().setAutoAnswer(std::nullopt);
    robot().click(*viewer, IDC_SV_SCREENSHOT);
    auto box = robot().answerMessageBox(ui::IDOK);
    EXPECT_EQ(box.caption, "Screenshot Captured");
    EXPECT_EQ(box.text, "Image saved to 'Data/1234/ScreenShot_0002.png'.");
    auto png = tbtest::LoadPng(dir.file("Data/1234/ScreenShot_0002.png"));
    ASSERT_TRUE(png.has_value());
    EXPECT_EQ(png->width(), viewer->surface().width());
    EXPECT_EQ(png->height(), viewer->surface().height());
    // The dialog answers white for itself: the band above the plots is white, as it is painted.
    EXPECT_EQ(ui([&] { return viewer->backgroundColor(); }), ui::kWhite);
    // Two points lie near the upper corners and one in the middle at row 137, so the white must
    // span the width and reach down that far.
    for (auto [x, y] : {std::pair{2, 2}, {png->width() - 3, 3}, {png->width() / 2, 137}})
        EXPECT_EQ(png->pixel(x, y), ui::kWhite) << x << "," << y;
}

TEST_F(ViewerFixture, AScreenshotThatCannotBeSavedIsReportedNotAnnounced) {
    useLine(3, 10, 0);
    open();
    ::rmdir(program.file("Data/1234").c_str());
    // A plain file at the folder's path makes every path below it fail to open, so the save fails
    // even when the tests run as root. rmdir removes only an empty folder, so this must come
    // before any screenshot is taken.
    program.write("Data/1234", "a file where the folder should be");
    robot().setAutoAnswer(std::nullopt);
    robot().click(*viewer, IDC_SV_SCREENSHOT);
    auto box = robot().answerMessageBox(ui::IDOK);
    EXPECT_EQ(box.caption, "FILE I/O ERROR");
    EXPECT_NE(box.text.find("ScreenShot_0000.png"), std::string::npos);
}

// With every number taken, number 1 is overwritten: a link or FIFO in its place is neither
// written through nor waited on, and the failure is reported.
TEST_F(ViewerFixture, AnEntryInThePlaceOfTheOverwrittenScreenshotIsReportedNotWrittenThrough) {
    useLine(3, 10, 0);
    open();
    // Empty files are enough to take the numbers 0000 to 9998. The loop must leave no gap, since a
    // free number would be used instead of overwriting 0001.
    for (int n = 0; n <= 9998; ++n) {
        char name[40];
        std::snprintf(name, sizeof name, "Data/1234/ScreenShot_%04d.png", n);
        ::close(::open(program.file(name).c_str(), O_CREAT | O_WRONLY | O_CLOEXEC, 0644));
    }
    robot().setAutoAnswer(std::nullopt);
    for (tbtest::Planted kind : tbtest::kEveryPlanted) {
        SCOPED_TRACE(tbtest::describe(kind));
        tbtest::PlantedEntry planted(kind, program.file("Data/1234/ScreenShot_0001.png"));
        ui::headless::MessageBoxRecord box;
        // Click and answer both run inside the callback, since a save that blocked on a FIFO would
        // keep the box from appearing.
        EXPECT_TRUE(planted.runsWithoutWaiting([&] {
            robot().click(*viewer, IDC_SV_SCREENSHOT);
            box = robot().answerMessageBox(ui::IDOK);
        }));
        EXPECT_EQ(box.caption, "FILE I/O ERROR");
        EXPECT_NE(box.text.find("ScreenShot_0001.png"), std::string::npos) << box.text;
        EXPECT_TRUE(planted.outsideUntouched());
        EXPECT_TRUE(planted.stillInPlace());
    }
}

// With every number taken on a full disk, the picture overwritten keeps what it held, no fresh
// file is left beside it, and the failure is reported.
TEST_F(ViewerFixture, AScreenshotThatCannotBeWrittenKeepsThePictureItWouldReplace) {
    useLine(3, 10, 0);
    const std::string folder = program.file("Data/1234");
    std::filesystem::create_directories(folder);
    const std::string skipped = tbtest::RunOnFullFileSystem(folder, [&] {
        // The placeholders are created inside the callback, after the file system is in place, so
        // that the viewer finds them there.
        for (int n = 0; n <= 9998; ++n) {
            char name[40];
            std::snprintf(name, sizeof name, "/ScreenShot_%04d.png", n);
            ::close(::open((folder + name).c_str(), O_CREAT | O_WRONLY | O_CLOEXEC, 0644));
        }
        const tbtest::OldFilesOnFullDisk old(folder, {folder + "/ScreenShot_0001.png"});
        open();  // the viewer's thread sees the full disk
        robot().setAutoAnswer(std::nullopt);
        robot().click(*viewer, IDC_SV_SCREENSHOT);
        const auto box = robot().answerMessageBox(ui::IDOK);
        EXPECT_EQ(box.caption, "FILE I/O ERROR");
        EXPECT_NE(box.text.find("ScreenShot_0001.png"), std::string::npos) << box.text;
        old.expectKept("ScreenShot_0001.png");
        // googletest calls TearDown once more after the test body, so it must bear a second call.
        TearDown();  // the viewer ends while its disk is there
    });
    // A non-empty string is the reason the callback could not run. The skip stands here and not in
    // the callback, because GTEST_SKIP returns only from the function it is written in.
    if (!skipped.empty()) GTEST_SKIP() << skipped;
}

TEST_F(ViewerFixture, CommandStringControlsStartDisabledWithTheFactoryFrame) {
    useLine(3, 10, 0);
    open();
    for (int id : {IDC_SV_COMMAND_LABEL, IDC_SV_COMMAND_STRING, IDC_SV_SEND_ONCE, IDC_SV_SEND_CONTINUOUSLY})
        EXPECT_FALSE(viewer->control(id).isEnabled()) << id;
    // Two hex digits make one byte, so the leading A50D0F leaves as the bytes A5, 0D and 0F
    // checked below.
    EXPECT_EQ(text(IDC_SV_COMMAND_STRING), "A50D0F00000000000000000000003f");
    // Sent from code, as nothing enables the buttons: the bytes go out unchanged.
    line->readUntilQuiet();
    ui([&] { viewer->OnSendOnce(); });
    EXPECT_EQ(line->readExactly(15, 5.0).substr(0, 3), std::string("\xA5\x0D\x0F", 3));
    ui([&] { viewer->OnSendContinuously(); });
    EXPECT_EQ(text(IDC_SV_SEND_CONTINUOUSLY), "Stop Sending");
    // The same handler stops the sending it started, and the button's text tells which of the two
    // the next call does.
    ui([&] { viewer->OnSendContinuously(); });
    EXPECT_EQ(text(IDC_SV_SEND_CONTINUOUSLY), "Send Continuously");
}

// doModal returns when its dialog closes, so each test runs it through a Session and works the
// dialog from the test body with the session's robot. Each test gets a new session, and the dialog
// resources are registered before its body runs.
struct SmallDialogs : ::testing::Test {
    void SetUp() override { res::registerAll(); }
    ui::headless::Session session;
};

TEST_F(SmallDialogs, CommentsComeBackWithTheirLineBreaksAndCancelGivesNone) {
    DLG_Comments dlg;
    session.start([&] { dlg.doModal(); });
    ASSERT_TRUE(session.robot().waitUntil([&] { return dlg.isCreated(); }));
    session.robot().type(dlg, IDC_COMMENT_TEXT, "first line\r\nsecond line");
    session.robot().click(dlg, ui::IDOK);
    // The result is read after the session has finished, when doModal has ended and no longer
    // writes to the dialog.
    ASSERT_TRUE(session.robot().waitUntil([&] { return session.finished(); }));
    EXPECT_EQ(dlg.m_result, "first line\r\nsecond line");

    ui::headless::Session again;
    DLG_Comments cancelled;
    again.start([&] { cancelled.doModal(); });
    ASSERT_TRUE(again.robot().waitUntil([&] { return cancelled.isCreated(); }));
    again.robot().type(cancelled, IDC_COMMENT_TEXT, "typed, then abandoned");
    again.robot().pressEscape(cancelled);
    ASSERT_TRUE(again.robot().waitUntil([&] { return again.finished(); }));
    EXPECT_EQ(cancelled.m_result, "");
}

TEST_F(SmallDialogs, LoggingOptionsFormReturnsItsInputsUnlessChanged) {
    DLG_SX_DataLogging unrun;
    unrun.m_textSwitchIn = true;
    unrun.m_binaryNameIn = "b.bin";
    EXPECT_TRUE(unrun.m_textSwitchIn);
    EXPECT_EQ(unrun.m_binaryNameIn, "b.bin");

    DLG_SX_DataLogging dlg;
    // The text switch stays off although a name is given, so the name must show in a disabled
    // field.
    dlg.m_binarySwitchIn = true;
    dlg.m_thirdSwitchIn = true;
    dlg.m_textNameIn = "t.txt";
    session.start([&] { dlg.doModal(); });
    ASSERT_TRUE(session.robot().waitUntil([&] { return dlg.isCreated(); }));
    EXPECT_FALSE(dlg.control(IDC_LOG_TEXT_NAME).isEnabled());
    EXPECT_TRUE(dlg.control(IDC_LOG_BINARY_NAME).isEnabled());
    EXPECT_EQ(dlg.control(IDC_LOG_TEXT_NAME).text(), "t.txt");
    session.robot().check(dlg, IDC_LOG_RECORD_TEXT, true);
    EXPECT_TRUE(dlg.control(IDC_LOG_TEXT_NAME).isEnabled());
    session.robot().check(dlg, IDC_LOG_RECORD_BINARY, false);  // the third log goes with it
    EXPECT_FALSE(dlg.control(IDC_LOG_BINARY_NAME).isEnabled());
    EXPECT_FALSE(dlg.control(IDC_LOG_THIRD_NAME).isEnabled());
    session.robot().click(dlg, ui::IDOK);
    ASSERT_TRUE(session.robot().waitUntil([&] { return session.finished(); }));
    EXPECT_TRUE(dlg.m_textSwitchIn);
    EXPECT_FALSE(dlg.m_binarySwitchIn);
    // The third switch was never unchecked by the robot; it comes back false because the binary
    // log was switched off.
    EXPECT_FALSE(dlg.m_thirdSwitchIn);
    EXPECT_EQ(dlg.m_textNameIn, "t.txt");
}

}  // namespace
