// The utilities page in a host dialog on the headless backend: Detect Serial Ports, Application
// Help and Processor Pass Through.
#include <gtest/gtest.h>

#include <memory>

#include "res/ResourceIds.h"
#include "res/Templates.h"
#include "stations/utilities/TAB_BLANK.h"
#include "tests/stations/utilities/PortsFixture.h"
#include "ui/Dialog.h"
#include "ui/PropertySheet.h"
#include "ui/headless/Session.h"

namespace utilitiestest {
namespace {

// Stands in for the main dialog: the page in a page area where the main dialog puts it.
class HostDialog : public ui::Dialog {
  public:
    HostDialog() : ui::Dialog(IDD_TOLLBENCH_DIALOG) {}
    bool OnInitDialog() override {
        ui::Dialog::OnInitDialog();
        area.addPage(page);
        // The area is created after the page was added and at the page area's position in the main
        // dialog; only then is page 0 made active.
        area.create(this, {542, 0});
        area.setActivePage(0);
        return true;
    }
    // Declared before area, so the area is destroyed first, while the page it was given still
    // exists.
    TAB_BLANK page;
    ui::PropertySheet area;
};

// Unlike the pass-through fixture this one sets no automatic answer: a test that expects a box
// queues one answer for it just before the click.
class UtilitiesPage : public PortsFixture {
  protected:
    void SetUp() override { res::registerAll(); }
    void TearDown() override {
        // The session goes first because its lambda runs doModal() on the host.
        session.reset();
        host.reset();
    }
    void openPage() {
        host = std::make_unique<HostDialog>();
        session = std::make_unique<ui::headless::Session>();
        session->start([this] { host->doModal(); });
        // Waits for the page's own window, not just the host's, because the tests click on the
        // page.
        ASSERT_TRUE(robot().waitUntil([this] { return host->page.isCreated(); }));
        robot().settle();
    }
    ui::headless::Robot& robot() { return session->robot(); }

    std::unique_ptr<HostDialog> host;
    std::unique_ptr<ui::headless::Session> session;
};

TEST_F(UtilitiesPage, DetectSerialPortsCountsThePortsThatOpen) {
    // COM1, COM7 and COM30 count. COM31 lies beyond the range that is tried and COM2 is held,
    // which leaves 3.
    for (int com : {1, 7, 30, 31}) addLine(com);
    addHeldLine(2);
    openPage();
    robot().answerNextMessageBox(ui::IDOK);
    robot().click(host->page, IDC_UT_DETECT_SERIAL_PORTS);
    const auto boxes = session->record().messageBoxes;
    ASSERT_EQ(boxes.size(), 1u);
    EXPECT_EQ(boxes[0].text, "Detected 3 Serial Ports.");
    EXPECT_EQ(boxes[0].caption, "Port Detection");
    // The box belongs to the page, not to the host dialog around it.
    EXPECT_EQ(boxes[0].ownerId, IDD_BLANK);
}

TEST_F(UtilitiesPage, ApplicationHelpShowsTheHelpText) {
    openPage();
    robot().answerNextMessageBox(ui::IDOK);
    robot().click(host->page, IDC_UT_APPLICATION_HELP);
    const auto boxes = session->record().messageBoxes;
    ASSERT_EQ(boxes.size(), 1u);
    EXPECT_EQ(boxes[0].caption, "General Software Help");
    EXPECT_EQ(
        boxes[0].text,
        "The Veltrane Tollbench application has two main modes:\n\n  1.  Standard mode.\n  2.  Strixel "
        "mode.\n\nIn Standard mode, simply clicking the 'Connect' button will drive the\nsoftware to "
        "autodetect all connected devices and load the appropriate utilities.\n\nIn Strixel mode, the "
        "Strixel utility suite will be loaded directly for immediate\ndevice interaction or recovery.\n\n"
        "To switch modes, simply click the up/down arrows at the top of the dialog.");
}

TEST_F(UtilitiesPage, ProcessorPassThroughRunsTheDialogOverThePage) {
    tbtest::PtyPair& line = addLine(4);
    openPage();
    // Looks the window up afresh at each call and gives null while the dialog is not open, so it
    // serves to await both the opening and the closing.
    auto passThru = [this] { return session->backend().openWindow(IDD_PASS_THRU); };
    robot().click(host->page, IDC_UT_PROCESSOR_PASS_THROUGH);
    ASSERT_TRUE(robot().waitUntil([&] { return passThru() != nullptr; }));
    robot().settle();
    // Good only while the dialog is open; it is not used after the click on Close.
    ui::Window& dialog = *passThru();
    EXPECT_EQ(dialog.ownerWindow(), &host->page);
    // The refused click must not raise the help box either: no answer is queued for one, and the
    // final count of 1 would be wrong.
    EXPECT_THROW(robot().click(host->page, IDC_UT_APPLICATION_HELP), ui::headless::RobotError)
        << "the page waits under the modal dialog";
    // COM4 is the only port and so the one preselected, with processor port 1.
    robot().click(dialog, IDC_PTH_SET_MODE);
    EXPECT_EQ(line.readUntilQuiet(0.2), "MPortAccess1\r\n");
    robot().click(dialog, IDC_PTH_CLOSE);
    ASSERT_TRUE(robot().waitUntil([&] { return passThru() == nullptr; }));
    robot().settle();
    robot().answerNextMessageBox(ui::IDOK);
    robot().click(host->page, IDC_UT_APPLICATION_HELP);
    // The same click that threw before now works, so the page takes input again once the dialog
    // has closed.
    EXPECT_EQ(session->record().messageBoxes.size(), 1u);
}

}  // namespace
}  // namespace utilitiestest
