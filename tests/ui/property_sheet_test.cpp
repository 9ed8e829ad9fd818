// The page area: pages added, removed and activated by the program.
#include <gtest/gtest.h>

#include "tests/ui/TestDialogs.h"
#include "ui/PropertySheet.h"
#include "ui/headless/Session.h"

using namespace uitest;
using ui::headless::Session;

namespace {
// Checks how a property sheet creates, shows, swaps and destroys its pages and how focus and keys
// move through them, with a robot playing the user. The fixture hands the dialog's modal loop to a
// headless session, waits for the dialog, then puts a sheet holding pages a and b inside it, so
// its tests start with a active at index 0. Pages count their own inits and clicks, which the
// tests read back through the session.
class CountingPage : public ui::PropertyPage {
  public:
    explicit CountingPage(int id) : ui::PropertyPage(id) { onCommand(kButton, &CountingPage::OnButton); }
    bool OnInitDialog() override {
        ++inits;
        // No handler here answers this timer; it exists so that hasTimer(1) can show whether it
        // goes with the window.
        setTimer(1, 60000);
        return ui::PropertyPage::OnInitDialog();
    }
    void OnButton() { ++clicks; }
    int inits = 0;
    int clicks = 0;
};
}  // namespace

class PropertySheetTest : public ::testing::Test {
  protected:
    static void SetUpTestSuite() { registerTestTemplates(); }
    void SetUp() override {
        session.start([this] { dlg.doModal(); });
        // The sheet needs the dialog as its parent, so nothing is created until the modal loop has
        // brought it up.
        ASSERT_TRUE(session.robot().waitUntil([this] { return dlg.isCreated(); }));
        session.onUi([this] {
            sheet.addPage(a);
            sheet.addPage(b);
            sheet.create(&dlg, {10, 10});
        });
    }

    Session session;
    LoggingDialog dlg;
    ui::PropertySheet sheet;
    CountingPage a{kPageA};
    CountingPage b{kPageB};
};

TEST_F(PropertySheetTest, PageWindowsAreCreatedOnActivation) {
    EXPECT_EQ(sheet.pageCount(), 2);
    EXPECT_EQ(sheet.activeIndex(), 0);
    EXPECT_TRUE(a.isCreated());
    EXPECT_FALSE(b.isCreated());
    EXPECT_EQ(a.parent(), &sheet);
    EXPECT_EQ(a.parent()->parent(), &dlg);
    ASSERT_TRUE(sheet.setActivePage(1));
    EXPECT_TRUE(b.isCreated());
    EXPECT_FALSE(a.isWindowVisible());
    EXPECT_TRUE(b.isWindowVisible());
    // With two pages the valid indexes are 0 and 1, so 2 is refused.
    EXPECT_FALSE(sheet.setActivePage(2));
}

TEST_F(PropertySheetTest, RemovingAPageDestroysItsWindowAndTimersAndInitRunsAgainOnReAdd) {
    EXPECT_TRUE(a.hasTimer(1));
    session.onUi([this] { sheet.removePage(0); });  // the active page: b takes its place
    EXPECT_FALSE(a.isCreated());
    EXPECT_FALSE(a.hasTimer(1));
    EXPECT_EQ(sheet.pageCount(), 1);
    EXPECT_EQ(sheet.activePage(), &b);
    EXPECT_TRUE(b.isCreated());
    // b, now at index 0, goes first, so a comes back as the only page and takes index 0.
    session.onUi([this] {
        sheet.removePage(0);
        sheet.addPage(a);
        sheet.setActivePage(0);
    });
    EXPECT_EQ(sheet.activeIndex(), 0);
    // One init from SetUp and one from the re-add: the count lives in the page object and outlasts
    // its window.
    EXPECT_EQ(session.onUi([this] { return a.inits; }), 2);
}

TEST_F(PropertySheetTest, RemovingAnInactivePageKeepsTheActiveOne) {
    ASSERT_TRUE(sheet.setActivePage(1));
    session.onUi([this] { sheet.removePage(0); });
    // b stays active while its index drops from 1 to 0, because the page before it went.
    EXPECT_EQ(sheet.activeIndex(), 0);
    EXPECT_EQ(sheet.activePage(), &b);
    session.onUi([this] { sheet.removePage(5); });  // out of range: nothing
    EXPECT_EQ(sheet.pageCount(), 1);
}

TEST_F(PropertySheetTest, HiddenTabStripAndPageControlsTakeTheUser) {
    sheet.tabControl().show(false).enable(false);
    session.robot().click(a, kButton);
    EXPECT_EQ(session.onUi([this] { return a.clicks; }), 1);
    sheet.setActivePage(1);
    EXPECT_THROW(session.robot().click(a, kButton), ui::headless::RobotError);  // hidden page
}

TEST(PropertyPageTest, PageObjectsCanBeBuiltOnAnyThreadWithoutAWindow) {
    std::unique_ptr<CountingPage> page;
    std::thread([&] { page = std::make_unique<CountingPage>(kPageA); }).join();
    EXPECT_FALSE(page->isCreated());
    EXPECT_EQ(page->findControl(kButton), nullptr);
}

TEST_F(PropertySheetTest, TabGoesOnFromTheDialogsControlsToThePagesAndEnterPressesThePagesButton) {
    auto& robot = session.robot();
    robot.focus(dlg, kNotes);  // the dialog's last control
    robot.pressTab(dlg);
    EXPECT_EQ(dlg.focusedControl(), a.findControl(kButton));
    robot.pressEnter(dlg);
    EXPECT_EQ(session.onUi([this] { return a.clicks; }), 1);
    // Dialog and page both have a kButton; the empty log shows that the dialog's own did not
    // answer.
    EXPECT_TRUE(session.onUi([this] { return dlg.log.empty(); }));
    robot.pressTab(dlg);
    EXPECT_EQ(dlg.focusedControl(), dlg.findControl(kButton));
}

TEST_F(PropertySheetTest, APageThatGoesTakesTheFocusWithIt) {
    auto& robot = session.robot();
    for (bool removed : {false, true}) {
        if (removed) {
            // The first round left b active, so a must be shown again before it can be clicked.
            ASSERT_TRUE(sheet.setActivePage(0));
        }
        robot.click(a, kButton);
        ASSERT_EQ(dlg.focusedControl(), a.findControl(kButton));
        // The cast gives both branches type void, as the conditional operator needs.
        session.onUi([&] { removed ? sheet.removePage(0) : (void)sheet.setActivePage(1); });
        EXPECT_EQ(dlg.focusedControl(), nullptr) << removed;
        robot.pressEnter(dlg);
        EXPECT_EQ(session.onUi([this] { return dlg.log.back(); }), "default") << removed;
    }
}
