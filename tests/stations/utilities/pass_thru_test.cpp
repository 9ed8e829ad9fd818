// The processor pass-through on the headless backend over bare pseudo-terminals: the lists it
// offers, the command it puts on the wire, and its errors.
#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "res/DialogFonts.h"
#include "res/ResourceIds.h"
#include "res/Templates.h"
#include "stations/utilities/DLG_Pass_Thru.h"
#include "tests/stations/utilities/PortsFixture.h"
#include "ui/headless/Session.h"

namespace utilitiestest {
namespace {

using Strings = std::vector<std::string>;

// Each test adds its lines before calling open(), because the port list is filled while the dialog
// comes up. open() is therefore not part of SetUp(), which only registers the dialog templates.
class PassThru : public PortsFixture {
  protected:
    void SetUp() override { res::registerAll(); }
    // Also called by hand between the rounds of the looping tests. Resetting an empty pointer does
    // nothing, so the framework's own call after the last round is harmless.
    void TearDown() override {
        session.reset();  // ends the dialog first
        dlg.reset();
    }

    // Opens the dialog and waits until its init has run; boxes are answered OK and recorded.
    void open() {
        // The dialog must exist before start(), whose lambda runs doModal() on it.
        dlg = std::make_unique<DLG_Pass_Thru>();
        session = std::make_unique<ui::headless::Session>();
        // Set before start(), since the dialog raises a box while coming up when it finds no port,
        // and that box needs an answer before the test can go on.
        robot().setAutoAnswer(ui::IDOK);
        session->start([this] { dlg->doModal(); });
        // A failed ASSERT here leaves only open(); the calling test's body still continues.
        ASSERT_TRUE(robot().waitUntil([this] { return dlg->isCreated(); }));
        robot().settle();
    }
    ui::headless::Robot& robot() { return session->robot(); }
    // Returns a copy, so a test must call it again to see boxes shown after a later click.
    std::vector<ui::headless::MessageBoxRecord> boxes() const { return session->record().messageBoxes; }
    Strings items(int id) {
        Strings out;
        auto& list = dlg->combo(id);
        for (int i = 0; i < list.count(); ++i) out.push_back(list.itemText(i));
        return out;
    }
    std::string selected(int id) { return dlg->combo(id).itemText(dlg->combo(id).curSel()); }
    // The zero-based port index, one less than the COM number shown in the list, or -1 when there
    // is no port. It is read on the UI thread, which owns the dialog.
    int pcPort() {
        return session->onUi([this] { return dlg->m_pcPort; });
    }

    // Declared before session so that it is destroyed after it: the session's lambda uses the
    // dialog.
    std::unique_ptr<DLG_Pass_Thru> dlg;
    std::unique_ptr<ui::headless::Session> session;
};

TEST_F(PassThru, OffersThePortsThatOpenAndTheEightProcessorPorts) {
    addLine(3);
    addLine(5);
    addHeldLine(4);
    open();
    // COM4 exists but is held elsewhere, so it is left out.
    EXPECT_EQ(items(IDC_PTH_PC_PORT), (Strings{"3", "5"}));
    EXPECT_EQ(selected(IDC_PTH_PC_PORT), "3");
    EXPECT_EQ(pcPort(), 2);
    EXPECT_EQ(items(IDC_PTH_PC_BAUD), (Strings{"115200"}));
    EXPECT_EQ(selected(IDC_PTH_PC_BAUD), "115200");
    EXPECT_EQ(items(IDC_PTH_PROCESSOR_PORT), (Strings{"1", "2", "3", "4", "5", "6", "7", "8"}));
    EXPECT_EQ(selected(IDC_PTH_PROCESSOR_PORT), "1");
    EXPECT_EQ(dlg->control(IDC_PTH_COMMAND).text(), "MPortAccess1\r\n");
    EXPECT_EQ(dlg->control(IDC_PTH_COMMAND).font(), res::kPassThruCommandFont);
    EXPECT_TRUE(boxes().empty());
}

TEST_F(PassThru, SetModeSendsTheCommandForTheChosenProcessorPort) {
    tbtest::PtyPair& line = addLine(3);
    open();
    // Position 7 is the eighth entry, "8", hence MPortAccess8.
    robot().select(*dlg, IDC_PTH_PROCESSOR_PORT, 7);
    EXPECT_EQ(dlg->control(IDC_PTH_COMMAND).text(), "MPortAccess8\r\n");
    robot().click(*dlg, IDC_PTH_SET_MODE);
    EXPECT_EQ(line.readUntilQuiet(0.2), "MPortAccess8\r\n") << "14 bytes, no terminator";
    // Checked before the reopening below, which asks for 9600 baud.
    EXPECT_EQ(line.lineSpeed(), 115200u);
    EXPECT_TRUE(boxes().empty());
    EXPECT_FALSE(session->finished()) << "the dialog stays open";
    // The port was closed again: it opens now.
    EXPECT_EQ(session->onUi([] { return serutilOpen(2, 9600, 0); }), 1);
    session->onUi([] { serutilClose(2); });
}

TEST_F(PassThru, TheChosenPcPortGetsTheCommand) {
    tbtest::PtyPair& first = addLine(3);
    tbtest::PtyPair& second = addLine(6);
    open();
    // Position 1 in the list {"3", "6"} is COM6, so m_pcPort becomes 5: the position in the list
    // and the port index are different numbers.
    robot().select(*dlg, IDC_PTH_PC_PORT, 1);
    EXPECT_EQ(pcPort(), 5);
    robot().select(*dlg, IDC_PTH_PROCESSOR_PORT, 2);
    robot().click(*dlg, IDC_PTH_SET_MODE);
    EXPECT_EQ(second.readUntilQuiet(0.2), "MPortAccess3\r\n");
    EXPECT_EQ(first.read(64, 0.1), "");
    // Enter is Set Mode too.
    robot().pressEnter(*dlg);
    // The first read has already taken the first command off the line, so the same text here can
    // only come from a second send.
    EXPECT_EQ(second.readUntilQuiet(0.2), "MPortAccess3\r\n");
    EXPECT_FALSE(session->finished());
}

TEST_F(PassThru, APortThatWillNotOpenSaysSoAndSendsNothing) {
    tbtest::PtyPair& line = addLine(3);
    open();
    // Taken only after open(): the port was free when the list was filled, so it is offered and
    // selected, and fails only at Set Mode.
    HeldElsewhere other(line.slavePath());
    robot().click(*dlg, IDC_PTH_SET_MODE);
    const auto shown = boxes();
    ASSERT_EQ(shown.size(), 1u);
    EXPECT_EQ(shown[0].text, "Error opening PC communication port..");
    EXPECT_EQ(shown[0].caption, "ERROR");
    EXPECT_EQ(shown[0].ownerId, IDD_PASS_THRU);
    EXPECT_EQ(line.read(64, 0.1), "");
    EXPECT_FALSE(session->finished());
}

TEST_F(PassThru, WithoutPortsItSaysSoAndSetModeOpensNothing) {
    struct Case {
        const char* what;
        int portsToSearch;
        bool line;
    } cases[] = {{"no port exists", 64, false}, {"no port is to be searched", 0, true}};
    for (const Case& c : cases) {
        // The second case has a port that would open, so its empty list comes from the search
        // count of 0 alone.
        if (c.line) addLine(1);
        // Must be set before open(), since the search runs while the dialog comes up.
        g_portsToSearch = c.portsToSearch;
        open();
        auto shown = boxes();
        ASSERT_EQ(shown.size(), 1u) << c.what;
        EXPECT_EQ(shown[0].text, "Please install communication port(s) and restart the utility.");
        EXPECT_EQ(shown[0].caption, "No COMM Ports Detected");
        EXPECT_EQ(dlg->combo(IDC_PTH_PC_PORT).count(), 0) << c.what;
        EXPECT_EQ(pcPort(), -1);

        robot().click(*dlg, IDC_PTH_SET_MODE);
        shown = boxes();
        // The record keeps the box from the opening, so the error is the second entry.
        ASSERT_EQ(shown.size(), 2u) << c.what;
        EXPECT_EQ(shown[1].text, "Error opening PC communication port..");
        EXPECT_EQ(shown[1].caption, "ERROR");
        // Index 0 is COM1, the very port that exists in the second case.
        EXPECT_EQ(session->onUi([] { return serutilRxFlush(0); }), 0) << "nothing was opened";
        // Gives the next round a new dialog and a new session, whose box record starts empty; the
        // count of 1 above relies on that.
        TearDown();
    }
}

TEST_F(PassThru, CloseAndEscapeEndIt) {
    addLine(3);
    for (bool escape : {false, true}) {
        open();
        if (escape)
            robot().pressEscape(*dlg);
        else
            robot().click(*dlg, IDC_PTH_CLOSE);
        EXPECT_TRUE(robot().waitUntil([this] { return session->finished(); })) << escape;
        TearDown();
    }
}

}  // namespace
}  // namespace utilitiestest
