// The register view on the headless backend: rows from the register view copy, the column
// layout, and the refresh when the view changes underneath the open dialog.
#include <gtest/gtest.h>

#include "chiptools/common/ChipGlobals.h"
#include "chiptools/registers/DLG_ConfigRegisters.h"
#include "res/ResourceIds.h"
#include "res/Templates.h"
#include "ui/headless/Session.h"

namespace {

using ui::headless::Session;

class ConfigRegistersTest : public ::testing::Test {
  protected:
    static void SetUpTestSuite() { res::registerAll(); }

    void SetUp() override { ResetChipGlobalsForTests(); }
    void TearDown() override { ResetChipGlobalsForTests(); }

    void open() {
        session.start([this] { dlg.doModal(); });
        ASSERT_TRUE(session.robot().waitUntil([this] { return dlg.isCreated(); }));
        session.robot().settle();
    }
    std::string cell(int list, int row, int column) { return dlg.listView(list).itemText(row, column); }

    Session session;
    DLG_ConfigRegisters dlg;
};

TEST_F(ConfigRegistersTest, ShowsTheViewCopyInFourTables) {
    g_sxRegisterView[0] = 22;
    g_sxRegisterView[12] = 'A', g_sxRegisterView[13] = 'B';
    g_sxRegisterView[26] = 0x40, g_sxRegisterView[27] = 0x1F;  // temperature field 500
    g_sxRegisterView[92] = 'C';
    g_sxRegisters[0] = 99;  // the image itself is not what the view shows
    open();

    struct Case {
        int list, row;
        const char* address;
        const char* item;
        const char* value;
    } cases[] = {
        {IDC_CR_DEVICE_INFO, 0, "0", "Device Type (Read)", "0x16"},
        {IDC_CR_OPERATING_STATE, 1, "12-13", "MFG ID (Read)", "0x4142"},
        {IDC_CR_HEALTH, 1, "25-27 [23:12]", "Temperature (Read)", "0x1f4"},
        {IDC_CR_EXTENDED, 11, "92", "Hardware Revision", "C"},
        {IDC_CR_EXTENDED, 1, "36", "Detailed Error Flags (Read)", "0x0"},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(cell(c.list, c.row, 0), c.address);
        EXPECT_EQ(cell(c.list, c.row, 1), c.item);
        EXPECT_EQ(cell(c.list, c.row, 2), c.value) << c.address;
    }
    const std::pair<int, int> rowCounts[] = {
        {IDC_CR_DEVICE_INFO, 6}, {IDC_CR_HEALTH, 5}, {IDC_CR_OPERATING_STATE, 12}, {IDC_CR_EXTENDED, 12}};
    for (auto [list, rows] : rowCounts) {
        EXPECT_EQ(dlg.listView(list).itemCount(), rows) << list;
        ASSERT_EQ(dlg.listView(list).columnCount(), 3);
        EXPECT_EQ(dlg.listView(list).columnHeading(0), "Address");
        EXPECT_EQ(dlg.listView(list).columnHeading(1), "Item");
        EXPECT_EQ(dlg.listView(list).columnHeading(2), "Value");
    }
    EXPECT_TRUE(dlg.hasTimer(DLG_ConfigRegisters::kRefreshTimer));
}

TEST_F(ConfigRegistersTest, AChangeElsewhereShowsWithinOneRefreshAndNoChangeRewritesNothing) {
    open();
    auto& robot = session.robot();
    // Unchanged view: a tick leaves the rows as they are (a cell marked by hand stays marked).
    session.onUi([this] { dlg.listView(IDC_CR_DEVICE_INFO).setItemText(3, 2, "marked"); });
    robot.fireTimer(dlg, DLG_ConfigRegisters::kRefreshTimer);
    EXPECT_EQ(cell(IDC_CR_DEVICE_INFO, 3, 2), "marked");

    // The data viewer or a setter changes the view: the next tick shows it.
    session.onUi([] {
        g_sxRegisterView[4] = 0x40, g_sxRegisterView[5] = 0xE2, g_sxRegisterView[6] = 0x01;
        g_sxRegisterView[17] = 0x05;
    });
    robot.fireTimer(dlg, DLG_ConfigRegisters::kRefreshTimer);
    EXPECT_EQ(cell(IDC_CR_DEVICE_INFO, 3, 2), "0x1e240");
    EXPECT_EQ(cell(IDC_CR_OPERATING_STATE, 5, 2), "0x1");  // 17 [2]
    EXPECT_EQ(cell(IDC_CR_OPERATING_STATE, 6, 2), "0x0");  // 17 [1]
    EXPECT_EQ(cell(IDC_CR_OPERATING_STATE, 7, 2), "0x1");  // 17 [0]

    // The real 500 ms timer does the same without the robot's help.
    session.onUi([] { g_sxRegisterView[3] = 0x40; });
    EXPECT_TRUE(robot.waitUntil([this] { return cell(IDC_CR_DEVICE_INFO, 2, 2) == "0x40"; }));
}

}  // namespace
