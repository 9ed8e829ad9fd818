// The status text and the application messages of the main dialog.
#include <thread>

#include "app/shared/AppGlobals.h"
#include "app/shared/AppMessages.h"
#include "tests/shell/MainDialogFixture.h"

namespace {
std::vector<std::string> lines(const std::string& text) {
    std::vector<std::string> out;
    std::size_t at = 0, next;
    while ((next = text.find("\r\n", at)) != std::string::npos) {
        out.push_back(text.substr(at, next - at));
        // Skips both characters of the line end. For "a\r\n\r\nb" the entries are "a" and "", and
        // "b" is left out.
        at = next + 2;
    }
    return out;
}
}  // namespace

class StatusTextTest : public MainDialogFixture {
  protected:
    std::vector<std::string> shown() { return lines(dlg->richEdit(IDC_STATUS_TEXT).text()); }
    // The code travels in the message's last parameter. The send is synchronous, so the box is
    // already refreshed on return.
    void update(long code) {
        onUi([&] { dlg->sendMessage(WM_APP_STATUS_UPDATE, 0, code); });
    }
};

TEST_F(StatusTextTest, ShowsTwentyEightLinesWithTheThirdAlwaysEmpty) {
    open();
    for (int i = 0; i < kStatusLineCount; ++i) g_statusLines.format(i, "L%d", i);
    update(0);
    auto text = shown();
    ASSERT_EQ(text.size(), 28u);
    EXPECT_EQ(text[0], "L0");
    EXPECT_EQ(text[1], "L1");
    EXPECT_EQ(text[2], "");
    for (int i = 2; i < kStatusLineCount; ++i) EXPECT_EQ(text[i + 1], "L" + std::to_string(i));

    ClearStatusLines(true);
    g_statusLines.set(5, "only");
    update(0);
    text = shown();
    ASSERT_EQ(text.size(), 28u);
    EXPECT_EQ(text[0], "");
    EXPECT_EQ(text[2], "");
    EXPECT_EQ(text[6], "only");
}

TEST_F(StatusTextTest, TitleCodesPutTheirTitleAndSetTheButtons) {
    struct Case {
        long code;
        const char* title;             // nullptr: line 2 shows the buffer
        // Each round starts with the buttons on, so 1 and -1 both expect an enabled button and
        // only 0 expects a change.
        int cancel, connect, testLog;  // expected enabled state, -1: unchanged
    };
    const Case cases[] = {
        {0, nullptr, -1, -1, -1},
        {1, "DESK LINE HUB TESTS", 1, 0, -1},
        {2, "VT-310 SYSTEM SELF-TEST", -1, 0, 0},
        {3, "IMU WARMUP DISPLAY", 1, -1, -1},
        {4, "WIRELESS SIGNAL STRENGTH TEST", 1, 0, -1},
        {5, "STATIC CALIBRATION BIAS TESTS", 1, -1, -1},
        {6, "IMU CALIBRATION DATA CHECK", -1, -1, -1},
        {7, nullptr, 0, 1, -1},
        {8, nullptr, -1, -1, -1},
        {-3, nullptr, -1, -1, -1},
    };
    open();
    for (const Case& c : cases) {
        // Every button on and the buffer full, so each change and each title shows.
        for (int id : {IDC_CANCEL_TESTS, IDC_CONNECT, IDC_TEST_LOG}) dlg->button(id).enable(true);
        for (int i = 0; i < kStatusLineCount; ++i) g_statusLines.format(i, "L%d", i);
        // Lowered in each round, so that the flag found afterwards was set by this round's code.
        g_testLogAvailable.store(false);
        update(c.code);
        auto text = shown();
        ASSERT_EQ(text.size(), 28u);
        EXPECT_EQ(text[3], c.title ? c.title : "L2") << c.code;
        EXPECT_EQ(text[4], "L3") << c.code;
        EXPECT_EQ(enabled(IDC_CANCEL_TESTS), c.cancel != 0) << c.code;
        EXPECT_EQ(enabled(IDC_CONNECT), c.connect != 0) << c.code;
        EXPECT_EQ(enabled(IDC_TEST_LOG), c.testLog != 0) << c.code;
        // Code 2 marks the log as available although it disables the log's button.
        EXPECT_EQ(g_testLogAvailable.load(), c.code == 2) << c.code;
        // The hub tests' title empties lines 0-25 after the refresh, keeping the prompt line.
        EXPECT_EQ(g_statusLines.get(0), c.code == 1 ? "" : "L0") << c.code;
        EXPECT_EQ(g_statusLines.get(26), "L26") << c.code;
    }
}

TEST_F(StatusTextTest, ButtonMessagesSetTheirButtons) {
    open();
    auto send = [this](unsigned msg) { onUi([&] { dlg->sendMessage(msg, 0, 0); }); };
    send(WM_APP_ENABLE_CONNECT);
    EXPECT_TRUE(enabled(IDC_CONNECT));
    g_testLogAvailable.store(false);
    send(WM_APP_ENABLE_TEST_LOG);
    EXPECT_TRUE(enabled(IDC_TEST_LOG));
    EXPECT_TRUE(g_testLogAvailable.load());

    // The buttons are put in the opposite state first, so that each check sees a change made by
    // the message.
    dlg->button(IDC_CANCEL_TESTS).enable(true);
    dlg->button(IDC_CONNECT).enable(false);
    send(WM_APP_TEST_FINISHED);
    EXPECT_FALSE(enabled(IDC_CANCEL_TESTS));
    EXPECT_TRUE(enabled(IDC_CONNECT));
    EXPECT_TRUE(enabled(IDC_SHOW_INFO));

    // The end of the hub tests differs from the message above: it also turns Show Info and Select
    // off, so both are turned on first.
    for (int id : {IDC_CANCEL_TESTS, IDC_SHOW_INFO, IDC_SELECT}) dlg->button(id).enable(true);
    dlg->button(IDC_CONNECT).enable(false);
    send(WM_APP_HUB_TESTS_DONE);
    for (int id : {IDC_CANCEL_TESTS, IDC_SHOW_INFO, IDC_SELECT}) EXPECT_FALSE(enabled(id)) << id;
    EXPECT_TRUE(enabled(IDC_CONNECT));
}

TEST_F(StatusTextTest, SelectPageAddsTheChipPageAndRemovesItAgain) {
    open(0);  // standard mode: the utilities page is page 0
    auto select = [this](ui::WParam page) { onUi([&] { dlg->sendMessage(WM_APP_SELECT_PAGE, page, 0); }); };
    select(1);
    EXPECT_EQ(dlg->m_pageArea.pageCount(), 2);
    EXPECT_EQ(dlg->m_pageArea.activePage(), &dlg->m_strixelPage);
    EXPECT_TRUE(onUi([this] { return dlg->m_stationPageAdded; }));

    // While a connection search runs, it only removes the station page.
    onUi([this] { dlg->m_operationState = -1; });
    select(1);
    EXPECT_EQ(dlg->m_pageArea.pageCount(), 1);
    EXPECT_EQ(dlg->m_pageArea.activePage(), &dlg->m_blankPage);
    EXPECT_FALSE(dlg->m_strixelPage.isCreated());
    EXPECT_FALSE(onUi([this] { return dlg->m_stationPageAdded; }));

    // In state -1 the page would not be added, so the state is set back before the page is chosen
    // again.
    onUi([this] { dlg->m_operationState = 1; });
    select(1);
    // This message removes the station page by itself, whereas the select message above did so
    // only because of the state.
    onUi([this] { dlg->sendMessage(WM_APP_REMOVE_PAGE, 0, 0); });
    EXPECT_EQ(dlg->m_pageArea.pageCount(), 1);
    EXPECT_EQ(dlg->m_pageArea.activePage(), &dlg->m_blankPage);
}

TEST_F(StatusTextTest, SelectPageOnTheChipPageKeepsOneCopyOfIt) {
    open();
    onUi([this] { dlg->sendMessage(WM_APP_SELECT_PAGE, 1, 0); });
    // The chip page is already there in this mode, so choosing it must not add it a second time.
    EXPECT_EQ(dlg->m_pageArea.pageCount(), 1);
    EXPECT_EQ(dlg->m_pageArea.activePage(), &dlg->m_strixelPage);
}
