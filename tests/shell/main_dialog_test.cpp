// The main dialog as a technician sees it, driven through the headless backend.
#include <unistd.h>

#include <filesystem>
#include <regex>

#include "app/shared/AppGlobals.h"
#include "app/shared/ELog.h"
#include "tests/shell/MainDialogFixture.h"

namespace fs = std::filesystem;

// Opens the main dialog on a headless session, works its controls through the robot or by direct
// calls, and compares what the widgets show with the shared globals, the files on disk and the
// dialog's result. The tests begin with open(): without an argument the dialog starts in chip
// mode, with 0 in standard mode. The g_ values belong to the process and not to the dialog, so
// some tests set them before acting. Buttons that a fresh dialog leaves disabled are enabled by
// hand before they are clicked.
class MainDialogTest : public MainDialogFixture {};

TEST_F(MainDialogTest, OpensInTheChipModeWithConnectAndTheModeControlDisabled) {
    open();
    // The whole title must match. The day takes two characters, padded with a blank below ten:
    // "Mar  5 2031" with two blanks matches, with one blank it does not.
    EXPECT_TRUE(std::regex_match(
        dlg->windowText(), std::regex(R"(Veltrane Tollbench \(Built [A-Z][a-z]{2} [ 123][0-9] [0-9]{4}\))")))
        << dlg->windowText();
    EXPECT_EQ(dlg->control(IDC_MODE_GROUP).text(), "Strixel Application Mode");
    EXPECT_FALSE(enabled(IDC_CONNECT));
    EXPECT_FALSE(enabled(IDC_MODE_SPIN));
    EXPECT_TRUE(enabled(IDC_ERROR_LOG));
    for (int id : {IDC_SHOW_INFO, IDC_CANCEL_TESTS, IDC_TEST_LOG, IDC_SELECT})
        EXPECT_FALSE(enabled(id)) << id;
    EXPECT_EQ(dlg->upDown(IDC_MODE_SPIN).pos(), 1);
    EXPECT_EQ(dlg->m_pageArea.pageCount(), 1);
    EXPECT_EQ(dlg->m_pageArea.activePage(), &dlg->m_strixelPage);
    EXPECT_TRUE(dlg->m_strixelPage.isCreated());
    // With a single page there is nothing to choose between, so the tab control is hidden as well
    // as disabled.
    EXPECT_FALSE(dlg->m_pageArea.tabControl().isVisible());
    EXPECT_FALSE(dlg->m_pageArea.tabControl().isEnabled());
    EXPECT_EQ(g_connectionState.load(), 4);
    EXPECT_FALSE(g_eLogOpen.load());
    EXPECT_EQ(g_portsToSearch.load(), 64);
    EXPECT_EQ(g_connectResult.load(), -99);
}

TEST_F(MainDialogTest, PageAreaLandsOnTheHiddenFrame) {
    open();
    ui::Rect frame = dlg->control(IDC_PAGE_FRAME).rect();
    ui::Rect sheet = dlg->m_pageArea.windowRect();
    EXPECT_FALSE(dlg->control(IDC_PAGE_FRAME).isVisible());
    // The sheet starts 7 to the left of the frame and 7 above it, to make up for the page's own
    // offset inside the sheet. With a frame at left 100 the sheet is at 93, and the page must lie
    // at 7 within it to come back to 100.
    EXPECT_EQ(sheet.left, frame.left - 7);
    EXPECT_EQ(sheet.top, frame.top - 7);
    EXPECT_EQ(dlg->m_pageArea.tabControl().rect(), (ui::Rect{0, 0, frame.width(), frame.height()}));
    ui::Rect page = dlg->m_strixelPage.windowRect();
    EXPECT_EQ(sheet.left + page.left, frame.left);  // the page itself sits on the frame
}

TEST_F(MainDialogTest, StatusTextHasTheStatusColoursAndStartsAs28EmptyLines) {
    open();
    auto& status = dlg->richEdit(IDC_STATUS_TEXT);
    EXPECT_EQ(status.backgroundColor(), ui::rgb(36, 36, 36));
    ui::CharFormat f = status.defaultCharFormat();
    EXPECT_FALSE(f.bold);
    EXPECT_EQ(f.textColor, ui::rgb(250, 250, 250));
    // A twip is a twentieth of a point, so this is 8.75 points.
    EXPECT_EQ(f.heightTwips, 175);
    onUi([this] { dlg->ShowStatusText(); });
    std::string expected;
    // Each line carries its own line end, the last one too, so 28 empty lines are 56 characters.
    for (int i = 0; i < 28; ++i) expected += "\r\n";
    EXPECT_EQ(status.text(), expected);
}

TEST_F(MainDialogTest, FoldersAndTheDriverErrorLogAreMadeBesideTheProgramWhateverTheWorkingDirectory) {
    // The process id keeps test programs that run at the same time out of each other's folder.
    auto elsewhere = fs::temp_directory_path() / ("tb_cwd_" + std::to_string(::getpid()));
    fs::create_directories(elsewhere);
    // Without this move the test would prove nothing, since the program might already be running
    // from its own folder.
    ASSERT_EQ(::chdir(elsewhere.c_str()), 0);
    open();
    fs::path program = fs::canonical("/proc/self/exe").parent_path();
    // Opening the dialog changes the working directory, which is what lets relative paths such as
    // "Data/DriverErrorLog.txt" resolve beside the program.
    EXPECT_EQ(fs::current_path(), program);
    EXPECT_EQ(g_programFolder, program.string());
    for (const char* folder : {"Data", "Data/Images", "Bin"})
        EXPECT_TRUE(fs::is_directory(program / folder)) << folder;
    EXPECT_TRUE(fs::exists(program / "Data/DriverErrorLog.txt"));
    EXPECT_FALSE(fs::exists(elsewhere / "Data"));
    fs::remove_all(elsewhere);
}

TEST_F(MainDialogTest, EscapeAndTheCloseBoxEndWithoutClosingTheLibrary) {
    for (bool closeBox : {false, true}) {
        // The first round ends its dialog, so each way of closing gets a newly opened one.
        open();
        CountingLibrary library(*dlg);
        setDeviceLibrary(&library);
        if (closeBox)
            session.robot().closeBox(*dlg);
        else
            session.robot().pressEscape(*dlg);
        ASSERT_TRUE(ended());
        EXPECT_EQ(result, ui::IDCANCEL);
        // The library records an entry at each close, so an empty list means that it was never
        // closed.
        EXPECT_TRUE(library.openAtClose.empty());
        // The library is local to this round, so the global pointer is cleared before the object
        // is destroyed.
        setDeviceLibrary(nullptr);
    }
}

TEST_F(MainDialogTest, EnterClosesTheLibraryBeforeAndAfterEndingTheDialog) {
    open();
    CountingLibrary library(*dlg);
    setDeviceLibrary(&library);
    // The chip page has a default button of its own only once it is filled; Enter on the main
    // dialog goes to OK.
    session.robot().pressEnter(*dlg);
    ASSERT_TRUE(ended());
    EXPECT_EQ(result, ui::IDOK);
    // One Enter leaves two entries, where Escape and the close box leave none.
    EXPECT_EQ(library.openAtClose.size(), 2u);
}

TEST_F(MainDialogTest, TogglingTheModeTwiceReturnsToTheChipPageWithEmptyStatus) {
    open();
    dlg->upDown(IDC_MODE_SPIN).enable(true);  // the shipped dialog never enables it
    // Both an ordinary line and the prompt line are filled, so that a clear which spares the
    // prompt would be noticed below.
    g_statusLines.set(3, "left over");
    g_statusLines.set(26, "prompt");
    auto& robot = session.robot();

    // The control wraps: +1 from position 1 gives 0, and the same step again gives 1.
    robot.spin(*dlg, IDC_MODE_SPIN, +1);
    EXPECT_EQ(dlg->control(IDC_MODE_GROUP).text(), "Standard Application Mode");
    EXPECT_EQ(dlg->m_pageArea.activePage(), &dlg->m_blankPage);
    EXPECT_FALSE(dlg->m_strixelPage.isCreated());
    EXPECT_TRUE(enabled(IDC_CONNECT));
    EXPECT_EQ(dlg->upDown(IDC_MODE_SPIN).pos(), 0);

    robot.spin(*dlg, IDC_MODE_SPIN, +1);
    EXPECT_EQ(dlg->control(IDC_MODE_GROUP).text(), "Strixel Application Mode");
    // A count of 2 here would mean that the utilities page had stayed behind when the chip page
    // was made again.
    EXPECT_EQ(dlg->m_pageArea.pageCount(), 1);
    EXPECT_EQ(dlg->m_pageArea.activePage(), &dlg->m_strixelPage);
    EXPECT_FALSE(dlg->m_blankPage.isCreated());
    for (int i = 0; i < kStatusLineCount; ++i) EXPECT_EQ(g_statusLines.get(i), "") << i;
    // The dialog keeps its own copy of the status lines, apart from the shared buffer, and both
    // have to be empty. The copy is read on the UI thread.
    EXPECT_TRUE(onUi([this] {
        for (auto& s : dlg->m_statusText)
            if (!s.empty()) return false;
        return true;
    }));
    for (int id : {IDC_CONNECT, IDC_SHOW_INFO, IDC_CANCEL_TESTS, IDC_TEST_LOG, IDC_SELECT})
        EXPECT_FALSE(enabled(id)) << id;
    EXPECT_TRUE(enabled(IDC_ERROR_LOG));
    EXPECT_TRUE(enabled(IDC_BLUETOOTH_SEARCH));
    EXPECT_TRUE(enabled(IDC_SEARCH_256_PORTS));
}

TEST_F(MainDialogTest, StandardModeOpensOnTheUtilitiesPageWithConnectEnabled) {
    open(0);
    EXPECT_EQ(dlg->control(IDC_MODE_GROUP).text(), "Standard Application Mode");
    EXPECT_EQ(dlg->m_pageArea.activePage(), &dlg->m_blankPage);
    EXPECT_TRUE(enabled(IDC_CONNECT));
    EXPECT_FALSE(enabled(IDC_MODE_SPIN));
    EXPECT_EQ(dlg->upDown(IDC_MODE_SPIN).pos(), 0);
}

TEST_F(MainDialogTest, SearchOptionsSetTheSharedFlags) {
    open();
    auto& robot = session.robot();
    robot.check(*dlg, IDC_SEARCH_256_PORTS, true);
    // The box switches between two fixed values, so clearing it must bring back 64, the value at
    // the start.
    EXPECT_EQ(g_portsToSearch.load(), 256);
    robot.check(*dlg, IDC_SEARCH_256_PORTS, false);
    EXPECT_EQ(g_portsToSearch.load(), 64);
    robot.check(*dlg, IDC_BLUETOOTH_SEARCH, true);
    EXPECT_TRUE(g_sxSlowMode.load());
    robot.check(*dlg, IDC_BLUETOOTH_SEARCH, false);
    EXPECT_FALSE(g_sxSlowMode.load());
}

TEST_F(MainDialogTest, LogButtonsOpenTheReportsInTheViewer) {
    open();
    dlg->button(IDC_TEST_LOG).enable(true);
    session.robot().click(*dlg, IDC_ERROR_LOG);
    session.robot().click(*dlg, IDC_TEST_LOG);
    // The paths are relative and rely on the working directory that the dialog's start has set.
    // The order is that of the clicks.
    EXPECT_EQ(session.record().shellOpens,
              (std::vector<std::string>{"Data/DriverErrorLog.txt", "Data/SelfTestReport.txt"}));
}

TEST_F(MainDialogTest, CancelTestsFlagsTheRunAndShowsAtTheNextRefresh) {
    open();
    g_cancelTests.store(false);
    dlg->button(IDC_CANCEL_TESTS).enable(true);
    session.robot().click(*dlg, IDC_CANCEL_TESTS);
    EXPECT_TRUE(g_cancelTests.load());
    EXPECT_EQ(g_statusLines.get(25), "[ Cancelling Tests After Current Device Operation ]");
    // The click writes only to the shared buffer, so the text must still be missing here. This has
    // to be checked before the timer is fired.
    EXPECT_EQ(dlg->richEdit(IDC_STATUS_TEXT).text().find("Cancelling"), std::string::npos);
    // A period of a minute keeps the real timer from going off during the test, so the refresh
    // comes from the tick fired by hand.
    dlg->setTimer(1, 60000);
    session.robot().fireTimer(*dlg, 1);  // state 1: the timer refreshes the status text
    EXPECT_NE(dlg->richEdit(IDC_STATUS_TEXT).text().find("Cancelling"), std::string::npos);
    // The flag outlives the dialog, so it is lowered again for whatever runs next in this process.
    g_cancelTests.store(false);
}
