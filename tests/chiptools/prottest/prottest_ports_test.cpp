// The command interface's opening state and its port settings: the ports listed, the chip's
// port and rate taken over where they are listed, the first opening that decides whether
// anything is sent at all, and switching port and rate.
#include <gtest/gtest.h>

#include "tests/chiptools/prottest/ProtTestFixture.h"

namespace prottest {
namespace {

using Strings = std::vector<std::string>;

class ProtTestOpening : public ProtTestTest {};

// COM1 is present because the dialog starts at port index 0; with no port at all a message box
// would appear and the last check would fail.
TEST_F(ProtTestOpening, ShowsItsListsPresetsAndDarkResponse) {
    addLine(1);
    open();
    EXPECT_EQ(items(IDC_PT_BAUD_RATE), (Strings{"38400", "115200", "230400", "460800", "921600"}));
    EXPECT_EQ(selectedText(IDC_PT_BAUD_RATE), "115200");
    EXPECT_EQ(items(IDC_PT_PROTOCOL), (Strings{"VSDP"}));
    EXPECT_EQ(selectedText(IDC_PT_PROTOCOL), "VSDP");
    EXPECT_FALSE(dlg->control(IDC_PT_PROTOCOL).isEnabled());

    const Strings presets = items(IDC_PT_PRESET);
    ASSERT_EQ(presets.size(), 7u);
    EXPECT_EQ(presets[0], "PING / STOP STREAMING: a5005b");
    EXPECT_EQ(presets[5], "SAVE NVRAM: a504ffff010058");
    EXPECT_EQ(presets[6].rfind("SAVE CALIBRATION: a50c0f", 0), 0u) << presets[6];
    EXPECT_EQ(dlg->combo(IDC_PT_PRESET).curSel(), 0);
    // The preset's bare hex is kept apart from its label. The member is read on the UI thread,
    // which owns the dialog while it runs.
    EXPECT_EQ(session->onUi([this] { return dlg->m_presetText; }), "a5005b");

    EXPECT_EQ(commandText(), "");
    EXPECT_EQ(responseText(), "( No Data Received )");
    const ui::CharFormat format = dlg->richEdit(IDC_PT_RESPONSE).defaultCharFormat();
    EXPECT_EQ(format.heightTwips, 175);
    EXPECT_FALSE(format.bold);
    EXPECT_EQ(format.textColor, ui::rgb(250, 250, 250));
    EXPECT_EQ(dlg->richEdit(IDC_PT_RESPONSE).backgroundColor(), ui::rgb(36, 36, 36));
    EXPECT_TRUE(boxes().empty());
}

// Constructing the dialog is enough to set the flag; it is never opened here. Clearing the flag
// first keeps an earlier test's value from passing this one.
TEST_F(ProtTestOpening, MarksTheRegistersChanged) {
    g_sxRegistersChanged = false;
    DLG_SX_ProtTest dialog;
    EXPECT_TRUE(g_sxRegistersChanged.load());
}

TEST_F(ProtTestOpening, EnterAndEscapeCloseIt) {
    for (bool enter : {true, false}) {
        // Each pass needs a new dialog and session, since the previous pass ended them. No ports
        // are added, so the box about missing ports appears and the fixture answers it.
        open();
        if (enter)
            robot().pressEnter(*dlg);
        else
            robot().pressEscape(*dlg);
        EXPECT_TRUE(robot().waitUntil([this] { return session->finished(); })) << enter;
    }
}

TEST_F(ProtTestOpening, EnterInTheCommandTextClosesItAndTabGoesOnToSend) {
    addLine(1);
    open();
    robot().type(*dlg, IDC_PT_COMMAND, "a5005b");
    robot().pressTab(*dlg);
    EXPECT_EQ(dlg->focusedControl(), dlg->findControl(IDC_PT_SEND_COMMAND));
    robot().pressTab(*dlg, true);
    // Focus is back in the command text by now, so this tests Enter in the edit control and not on
    // the SEND button.
    robot().pressEnter(*dlg);
    EXPECT_TRUE(robot().waitUntil([this] { return session->finished(); }));
    // The dialog object outlives its window, so the text taken over on closing can still be read.
    EXPECT_EQ(session->onUi([this] { return dlg->m_commandText; }), "a5005b");
}

// Three kinds of port: a simulated chip on COM3, a bare line on COM5 whose bytes the test can
// read, and COM7, whose path cannot be opened and which must therefore stay out of the list.
class PortList : public ProtTestTest {
  protected:
    void SetUp() override {
        ProtTestTest::SetUp();
        chip = &addChip(3);
        line = &addLine(5);
        ports.addPort(7, ports.folder() + "/no-such-device");
    }
    sim::PtyStrixel* chip = nullptr;
    tbtest::PtyPair* line = nullptr;
};

TEST_F(PortList, ListsThePortsThatOpenAndTakesTheChipsPortAndRate) {
    // Port indexes count from 0, so 4 means COM5. The list position is a third numbering: COM5 is
    // entry 1 there.
    g_sxPort = 4;
    g_sxBaudRate = 230400;
    open();
    EXPECT_EQ(items(IDC_PT_COMM_PORT), (Strings{"3", "5"}));
    EXPECT_EQ(selectedText(IDC_PT_COMM_PORT), "5");
    EXPECT_EQ(selectedText(IDC_PT_BAUD_RATE), "230400");
    EXPECT_EQ(portIndex(), 4);
    EXPECT_TRUE(portOpenFlag());
    EXPECT_EQ(line->lineSpeed(), 230400u);

    robot().click(*dlg, IDC_PT_SEND_PRESET);
    EXPECT_EQ(line->readExactly(3), std::string("\xA5\x00\x5B", 3));
}

// 57600 is not among the five rates offered, so the dialog keeps its default instead of showing an
// empty choice.
TEST_F(PortList, AnUnlistedRateLeaves115200) {
    g_sxPort = 2;
    g_sxBaudRate = 57600;
    open();
    EXPECT_EQ(selectedText(IDC_PT_BAUD_RATE), "115200");
    EXPECT_EQ(session->onUi([this] { return dlg->m_baudRate; }), 115200);
}

TEST_F(PortList, AnUnlistedChipPortLeavesCom1AndNothingIsSent) {
    // Index 9 is COM10, which is not listed. The dialog stays at index 0, COM1, and that first
    // opening fails.
    g_sxPort = 9;
    open();
    EXPECT_EQ(items(IDC_PT_COMM_PORT), (Strings{"3", "5"}));
    EXPECT_EQ(dlg->combo(IDC_PT_COMM_PORT).curSel(), -1);
    EXPECT_EQ(portIndex(), 0);
    EXPECT_FALSE(portOpenFlag()) << "COM1 does not exist";

    // Choosing a listed port opens it, yet the failed first opening keeps everything quiet.
    robot().select(*dlg, IDC_PT_COMM_PORT, 1);
    EXPECT_EQ(portIndex(), 4);
    robot().click(*dlg, IDC_PT_SEND_PRESET);
    robot().type(*dlg, IDC_PT_COMMAND, "a5005b");
    robot().click(*dlg, IDC_PT_SEND_COMMAND);
    // Nothing can signal that a write did not happen, so the test listens for a short time and
    // expects silence.
    EXPECT_EQ(line->read(64, 0.2), "");
    line->write("\x01\x02");
    robot().click(*dlg, IDC_PT_READ_RESPONSE);
    EXPECT_EQ(responseText(), "( No Data Received )") << "the control keeps what it showed";
    EXPECT_TRUE(boxes().empty());
}

TEST_F(PortList, ChoosingAPortAndARateMovesTheDialogThere) {
    g_sxPort = 4;
    open();
    robot().select(*dlg, IDC_PT_COMM_PORT, 0);
    EXPECT_EQ(portIndex(), 2);
    // The count is taken before the click so that lastFrameAfter waits for a new frame and does
    // not return an older one.
    const size_t before = chip->chip().framesReceived().size();
    robot().click(*dlg, IDC_PT_SEND_PRESET);
    EXPECT_EQ(lastFrameAfter(*chip, before), (Bytes{0xA5, 0x00, 0x5B}));

    robot().select(*dlg, IDC_PT_COMM_PORT, 1);
    robot().select(*dlg, IDC_PT_BAUD_RATE, 4);
    EXPECT_EQ(session->onUi([this] { return dlg->m_baudRate; }), 921600);
    EXPECT_EQ(line->lineSpeed(), 921600u);
    // Input that came before the change of rate is discarded.
    line->write("\x55");
    // The byte must have reached the port before the rate changes. If it came later, it would
    // escape the discard and show up in the response.
    ASSERT_TRUE(waitForInput(1));
    robot().select(*dlg, IDC_PT_BAUD_RATE, 0);
    EXPECT_EQ(line->lineSpeed(), 38400u);
    robot().click(*dlg, IDC_PT_READ_RESPONSE);
    // An empty text means that a read took place and found nothing; the opening text would mean
    // that no read was made.
    EXPECT_EQ(responseText(), "");
}

class NoPorts : public ProtTestTest {};

TEST_F(NoPorts, SaysSoAndSendsNothing) {
    open();
    const auto shown = boxes();
    ASSERT_EQ(shown.size(), 1u);
    EXPECT_EQ(shown[0].text, "Please install communication port(s) and restart the utility.");
    EXPECT_EQ(shown[0].caption, "No COMM Ports Detected");
    EXPECT_EQ(dlg->combo(IDC_PT_COMM_PORT).count(), 0);
    EXPECT_FALSE(portOpenFlag());

    // Choosing a rate with no port selected must not make the dialog believe that a port is open.
    robot().select(*dlg, IDC_PT_BAUD_RATE, 3);
    EXPECT_FALSE(portOpenFlag());
    robot().type(*dlg, IDC_PT_COMMAND, "a5");
    robot().click(*dlg, IDC_PT_SEND_COMMAND);
    EXPECT_EQ(boxes().size(), 1u) << "without an open port SEND does not even check the text";
    robot().click(*dlg, IDC_PT_APPEND_CS);
    EXPECT_EQ(commandText(), "a55b") << "APPEND CS needs no port";
}

}  // namespace
}  // namespace prottest
