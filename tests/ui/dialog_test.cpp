// Dialogs through the headless backend: modal loops, key routing, handlers by id, controls and
// data exchange as the scripted user sees them.
#include <gtest/gtest.h>

#include <functional>
#include <future>
#include <memory>
#include <optional>
#include <vector>

#include "tests/ui/TestDialogs.h"
#include "ui/headless/Session.h"

using namespace uitest;
using ui::headless::RobotError;
using ui::headless::Session;

// Gives each test its own session and one LoggingDialog, opened on the UI thread while the test's
// thread plays the user. dlg is declared after session and so destroyed before it, which matters
// to the many tests that return with the dialog still open.
class DialogTest : public ::testing::Test {
  protected:
    // The templates are registered once, before the first test of the suite.
    static void SetUpTestSuite() { registerTestTemplates(); }

    // Opens the dialog modally on the UI thread; the result lands in result.
    void open() {
        session.start([this] { result = dlg.doModal(); });
        // A dialog that ends inside its init handler may be gone before the wait sees it created,
        // so a finished session ends the wait too.
        ASSERT_TRUE(session.robot().waitUntil([this] { return dlg.isCreated() || session.finished(); }));
        session.robot().settle();
    }
    std::vector<std::string> log() {
        // The handlers append on the UI thread, so the copy is taken there as well.
        return session.onUi([this] { return dlg.log; });
    }
    // Waits until the work given to session.start has returned; only then is result to be read.
    bool ended() {
        return session.robot().waitUntil([this] { return session.finished(); });
    }

    Session session;
    LoggingDialog dlg;
    std::optional<int> result;
};

TEST_F(DialogTest, ModalDialogShowsItsTemplateAndEndsWithTheResultOfEndDialog) {
    open();
    EXPECT_EQ(dlg.windowText(), "Test Dialog");
    EXPECT_EQ(dlg.control(kButton).text(), "Button");
    EXPECT_EQ(dlg.combo(kCombo).count(), 3);
    // endDialog only sets the result in motion: the test has to wait for doModal to return before
    // it compares.
    session.onUi([this] { dlg.endDialog(17); });
    ASSERT_TRUE(ended());
    EXPECT_EQ(result, 17);
    EXPECT_FALSE(dlg.isCreated());
}

TEST_F(DialogTest, EndingInsideInitDialogNeverRunsTheLoop) {
    // Set before open(), because the init handler reads it while the dialog is being created.
    dlg.endInInit = true;
    open();
    ASSERT_TRUE(ended());
    EXPECT_EQ(result, 42);
    EXPECT_FALSE(dlg.isCreated());
}

TEST_F(DialogTest, DialogWithoutTemplateFailsWithMinusOne) {
    // No template is registered under this id. The dialog never becomes created, so the test
    // starts it directly and waits only for the end.
    ui::Dialog missing(12345);
    session.start([&] { result = missing.doModal(); });
    ASSERT_TRUE(ended());
    EXPECT_EQ(result, -1);
}

TEST_F(DialogTest, EnterSendsTheDefaultButtonEscapeAndCloseBoxSendCancel) {
    open();
    // The handler of the default button only logs, so the dialog is still open for the Escape that
    // follows.
    session.robot().pressEnter(dlg);
    EXPECT_EQ(log(), std::vector<std::string>{"default"});
    session.robot().pressEscape(dlg);
    ASSERT_TRUE(ended());
    EXPECT_EQ(result, ui::IDCANCEL);
    EXPECT_EQ(log().back(), "OnCancel");

    // The same object is opened a second time. Its log is not cleared between openings, so it
    // still holds the entries of the first.
    open();
    session.robot().closeBox(dlg);
    ASSERT_TRUE(ended());
    EXPECT_EQ(result, ui::IDCANCEL);
}

TEST_F(DialogTest, EnterWithoutDefaultButtonSendsIdOk) {
    open();
    session.onUi([this] { dlg.setDefaultButton(0); });
    // The dialog opens with the focus on a push button, which would take Enter itself even when
    // there is no default. An edit leaves Enter to the dialog, and 0 above means no default
    // button.
    session.robot().focus(dlg, kEdit);
    session.robot().pressEnter(dlg);
    ASSERT_TRUE(ended());
    EXPECT_EQ(result, ui::IDOK);
    EXPECT_EQ(log().back(), "OnOK");
}

TEST_F(DialogTest, EnterPressesThePushButtonThatHasTheKeyboardFocusElseTheDefaultButton) {
    open();
    auto& robot = session.robot();
    struct Case {
        const char* focus;  // how the focus got where it is
        std::function<void()> move;
        std::string pressed;
    };
    // The cases run in turn on one open dialog, so each starts from the focus the case before
    // left. Neither button's handler ends the dialog.
    const Case cases[] = {
        {"at the opening", [] {}, "default"},
        {"a button clicked", [&] { robot.click(dlg, kButton); }, "button"},
        {"a check box clicked", [&] { robot.click(dlg, kCheck); }, "default"},
        {"an edit typed into", [&] { robot.type(dlg, kEdit, "1"); }, "default"},
        {"a button reached with Shift+Tab",
         [&] {
             // kButton comes just before kDefault in the template, so one step back from kDefault
             // lands on it.
             robot.focus(dlg, kDefault);
             robot.pressTab(dlg, true);
         },
         "button"},
        {"a multi-line edit", [&] { robot.focus(dlg, kRich); }, "default"},
        {"a list chosen in", [&] { robot.select(dlg, kCombo, 1); }, "default"},
        {"a button disabled with it and enabled again",
         [&] {
             robot.focus(dlg, kButton);
             // Losing the focus is the point: enabling the button again does not give it back, so
             // Enter falls to the default button.
             dlg.control(kButton).enable(false).enable(true);
         },
         "default"},
        {"a button hidden with it and shown again",
         [&] {
             robot.focus(dlg, kButton);
             // Hiding takes the focus away in the same way, and showing the button again does not
             // return it.
             dlg.control(kButton).show(false).show(true);
         },
         "default"},
    };
    for (const Case& c : cases) {
        c.move();
        // Taken after the move, since clicking or typing may log entries of its own. Exactly one
        // further entry then has to come from Enter.
        const size_t before = log().size();
        robot.pressEnter(dlg);
        ASSERT_EQ(log().size(), before + 1) << c.focus;
        EXPECT_EQ(log().back(), c.pressed) << c.focus;
    }
    EXPECT_TRUE(dlg.isCreated());
}

TEST_F(DialogTest, ThePushButtonWithTheFocusShowsAsTheDefaultWhileItHasIt) {
    open();
    auto shown = [this] {
        // The pair is (kButton, kDefault). Just one of the two is expected to show as the default
        // at each point, and an edit with the focus hands the look back to kDefault.
        return std::pair{dlg.control(kButton).showsAsDefault(), dlg.control(kDefault).showsAsDefault()};
    };
    EXPECT_EQ(shown(), std::pair(false, true));
    session.robot().focus(dlg, kButton);
    EXPECT_EQ(shown(), std::pair(true, false));
    session.robot().focus(dlg, kEdit);
    EXPECT_EQ(shown(), std::pair(false, true));
}

TEST_F(DialogTest, TabGoesThroughTheControlsThatTakeTheFocusInTheirOrderAndRound) {
    open();
    auto& robot = session.robot();
    auto focusedId = [this] {
        ui::Control* c = dlg.focusedControl();
        return c ? c->id() : 0;
    };
    // From the default button; the progress bar and the up-down control are no stops.
    std::vector<int> forward;
    // Of the 13 controls 11 take the focus, so 11 steps make one full round and end on kDefault,
    // where it started.
    for (int i = 0; i < 11; ++i) {
        robot.pressTab(dlg);
        forward.push_back(focusedId());
    }
    EXPECT_EQ(forward, (std::vector<int>{kCheck, kCombo, kEdit, kRich, kList, kRadio1, kRadio2, kNumber,
                                         kNotes, kButton, kDefault}));
    // Disabled and hidden controls are passed over, backwards too.
    dlg.control(kCombo).enable(false);
    dlg.control(kEdit).show(false);
    std::vector<int> backward;
    // With the combo box disabled and the edit hidden, 9 stops remain, so 9 steps back again end
    // on kDefault.
    for (int i = 0; i < 9; ++i) {
        robot.pressTab(dlg, true);
        backward.push_back(focusedId());
    }
    EXPECT_EQ(backward,
              (std::vector<int>{kButton, kNotes, kNumber, kRadio2, kRadio1, kList, kRich, kCheck, kDefault}));
    // The progress bar takes no focus and the combo box is still disabled. Both refusals must
    // leave the focus where it was, as the last line checks.
    EXPECT_THROW(robot.focus(dlg, kProgress), RobotError);
    EXPECT_THROW(robot.focus(dlg, kCombo), RobotError);
    EXPECT_EQ(focusedId(), kDefault);
}

TEST_F(DialogTest, EnterInAnEditThatStartsNewLinesStartsOneThereAndPressesNothing) {
    open();
    session.robot().type(dlg, kNotes, "first");
    // kNotes has the WantReturn style. kRich is multi-line without it, and there Enter presses the
    // default button instead.
    session.robot().pressEnter(dlg);
    EXPECT_EQ(dlg.edit(kNotes).text(), "first\r\n");
    // Typing in kNotes logs nothing either, as the dialog listens for changes of kEdit only.
    EXPECT_TRUE(log().empty());
    EXPECT_TRUE(dlg.isCreated());
}

TEST_F(DialogTest, ADialogWithoutADefaultButtonOpensWithTheKeysOnItselfAndEnterIsOk) {
    SizingDialog plain;  // one push button, none of them the default
    // plain is a local captured by reference, so the test has to see its loop end before
    // returning; open() would open dlg instead.
    session.start([&] { result = plain.doModal(); });
    ASSERT_TRUE(session.robot().waitUntil([&] { return plain.isCreated(); }));
    EXPECT_EQ(plain.focusedControl(), nullptr);
    session.robot().pressEnter(plain);
    ASSERT_TRUE(ended());
    EXPECT_EQ(result, ui::IDOK);
}

TEST_F(DialogTest, UserActionsReachTheHandlersByIdButCodeChangesNotify) {
    open();
    auto& robot = session.robot();
    robot.click(dlg, kButton);
    robot.check(dlg, kCheck, true);
    robot.check(dlg, kCheck, true);  // already checked: no click
    robot.select(dlg, kCombo, 2);
    robot.type(dlg, kEdit, "abc");
    dlg.combo(kCombo).setCurSel(1);  // from code, on the test thread: carried over, no notification
    dlg.edit(kEdit).setText("xyz");
    // The typed text arrives as one change, so there is a single "edit abc" and not one entry per
    // letter. The second check and the two changes from code add nothing.
    EXPECT_EQ(log(), (std::vector<std::string>{"button", "check 1", "combo 2", "edit abc"}));
    EXPECT_EQ(dlg.combo(kCombo).curSel(), 1);
}

TEST_F(DialogTest, DisabledHiddenAndMissingControlsRefuseTheUser) {
    open();
    dlg.control(kButton).enable(false);
    EXPECT_THROW(session.robot().click(dlg, kButton), RobotError);
    // The button is enabled again first, so being hidden is the only reason left for the refusal.
    dlg.control(kButton).enable(true).show(false);
    EXPECT_THROW(session.robot().click(dlg, kButton), RobotError);
    EXPECT_THROW(session.robot().click(dlg, 999), RobotError);
    // Shown again, so that the next refusal can come only from the disabled window.
    dlg.control(kButton).show(true);
    dlg.enableWindow(false);  // a disabled window disables all its controls for the user
    EXPECT_THROW(session.robot().click(dlg, kButton), RobotError);
    EXPECT_TRUE(log().empty());
}

TEST_F(DialogTest, RadioButtonClickClearsItsGroup) {
    open();
    // Only kRadio1 starts a group, so the two buttons share one, and checking the second has to
    // clear the first.
    session.robot().click(dlg, kRadio1);
    session.robot().click(dlg, kRadio2);
    EXPECT_EQ(dlg.control(kRadio1).check(), 0);
    EXPECT_EQ(dlg.control(kRadio2).check(), 1);
}

TEST_F(DialogTest, UpDownNotifiesThePositionBeforeTheChangeAndWraps) {
    open();
    auto& robot = session.robot();
    robot.spin(dlg, kSpin, +1);
    EXPECT_EQ(dlg.upDown(kSpin).pos(), 1);
    robot.spin(dlg, kSpin, +1);  // wraps to the low end
    EXPECT_EQ(dlg.upDown(kSpin).pos(), 0);
    // Set on the UI thread, where OnSpin reads it. The next step would go from 0 to 1; the handler
    // still logs it, but the position stays 0.
    session.onUi([this] { dlg.cancelSpin = true; });
    robot.spin(dlg, kSpin, +1);
    EXPECT_EQ(dlg.upDown(kSpin).pos(), 0);
    EXPECT_EQ(log(), (std::vector<std::string>{"spin from 0", "spin from 1", "spin from 0"}));
}

TEST_F(DialogTest, ProgressAndUpDownPositionsStayInTheirRange) {
    open();
    struct Case {
        int low, high, set, expected;
    };
    // A position outside the range is moved to the nearer end: 150 becomes 100, -5 becomes 0, and
    // 0 in 10..20 becomes 10. The range is set before the position, so the new limits apply.
    for (Case c : {Case{0, 100, 150, 100}, Case{0, 100, -5, 0}, Case{0, 100, 37, 37}, Case{10, 20, 0, 10}}) {
        dlg.progress(kProgress).setRange(c.low, c.high).setPos(c.set);
        EXPECT_EQ(dlg.progress(kProgress).pos(), c.expected) << c.low << ".." << c.high << " set " << c.set;
    }
}

TEST_F(DialogTest, ListsRichEditAndListViewKeepWhatCodePutsInThem) {
    open();
    auto& combo = dlg.combo(kCombo);
    combo.resetContent();
    // -1 stands for no selection.
    EXPECT_EQ(combo.curSel(), -1);
    combo.addString("a");
    combo.addString("c");
    // Inserting at 1 puts "b" between the two others, so "c" moves from index 1 to 2.
    combo.insertString(1, "b");
    EXPECT_EQ(combo.findStringExact("c"), 2);
    EXPECT_EQ(combo.itemText(1), "b");
    EXPECT_EQ(combo.itemText(9), "");
    // An index past the last of the three entries clears the selection instead of keeping the old
    // one or clamping.
    combo.setCurSel(7);
    EXPECT_EQ(combo.curSel(), -1);

    auto& rich = dlg.richEdit(kRich);
    rich.setText("line 1\r\n\tline 2\r\n");
    rich.setDefaultCharFormat({false, ui::rgb(250, 250, 250), 175, "Arial"});
    rich.setBackgroundColor(ui::rgb(36, 36, 36));
    // Setting the format and the background after the text must leave the text alone, with its tab
    // and line ends.
    EXPECT_EQ(rich.text(), "line 1\r\n\tline 2\r\n");
    EXPECT_EQ(rich.defaultCharFormat().textColor, ui::rgb(250, 250, 250));
    EXPECT_EQ(rich.backgroundColor(), ui::rgb(36, 36, 36));

    auto& list = dlg.listView(kList);
    list.insertColumn(0, "Name", 50);
    list.insertColumn(1, "Value", 50);
    int row = list.insertItem(0, "first");
    EXPECT_TRUE(list.setItemText(row, 1, "1"));
    // Only columns 0 and 1 were inserted, so a text for column 5 is refused.
    EXPECT_FALSE(list.setItemText(row, 5, "x"));
    EXPECT_EQ(list.itemText(0, 0), "first");
    EXPECT_EQ(list.itemText(0, 1), "1");
    EXPECT_EQ(list.columnHeading(1), "Value");
}

TEST_F(DialogTest, DataExchangeMovesValuesAndRefusesANumberOutOfRange) {
    open();
    session.onUi([this] {
        dlg.checkValue = 1;
        // false carries the members to the controls, so the check box shows 1 and the number field
        // the initial 5.
        dlg.updateData(false);
    });
    EXPECT_EQ(dlg.control(kCheck).check(), 1);
    EXPECT_EQ(dlg.edit(kNumber).text(), "5");

    // Each refused value puts up a message box, and updateData would wait for its answer. A
    // standing answer lets the loop run through.
    session.robot().setAutoAnswer(ui::IDOK);
    for (const char* bad : {"11", "-1", "abc", ""}) {
        dlg.edit(kNumber).setText(bad);
        EXPECT_FALSE(session.onUi([this] { return dlg.updateData(true); })) << bad;
    }
    // One box for each of the four bad values: too high, too low, not a number and empty.
    EXPECT_EQ(session.record().messageBoxes.size(), 4u);
    EXPECT_EQ(session.record().messageBoxes[0].text, "Please enter an integer between 0 and 10.");
    dlg.edit(kNumber).setText("7");
    EXPECT_TRUE(session.onUi([this] { return dlg.updateData(true); }));
    EXPECT_EQ(session.onUi([this] { return dlg.numberValue; }), 7);
}

TEST_F(DialogTest, OkWithAValueThatFailsValidationKeepsTheDialogOpen) {
    open();
    session.robot().setAutoAnswer(ui::IDOK);
    session.robot().type(dlg, kNumber, "99");
    session.robot().pressEnter(dlg);  // default button, not OK
    // Without a default button Enter becomes OK, which validates the fields; the 99 typed above is
    // outside 0 to 10 and keeps the dialog open.
    session.onUi([this] { dlg.setDefaultButton(0); });
    session.robot().pressEnter(dlg);
    EXPECT_TRUE(dlg.isCreated());
    EXPECT_FALSE(session.finished());
}

TEST_F(DialogTest, ModalBoxBlocksInputToTheDialogUntilAnswered) {
    open();
    // Started rather than run through onUi, which would hold the test's thread until the box was
    // answered, and this thread is the one that answers it.
    session.start([] { ui::messageBox("Sure?", "Question", ui::MB_YESNO); });
    ASSERT_TRUE(session.robot().waitUntil([this] { return session.robot().messageBoxUp(); }));
    EXPECT_THROW(session.robot().click(dlg, kButton), RobotError);
    auto shown = session.robot().answerMessageBox(ui::IDNO);
    EXPECT_EQ(shown.caption, "Question");
    EXPECT_EQ(shown.text, "Sure?");
    EXPECT_EQ(shown.result, ui::IDNO);
    // The same click that was refused while the box was up goes through now, and the log shows
    // that the refused one left no trace.
    session.robot().click(dlg, kButton);
    EXPECT_EQ(log(), std::vector<std::string>{"button"});
}

TEST_F(DialogTest, BoxWithoutCaptionTakesTheApplicationTitle) {
    ui::setApplicationTitle("Tollbench Test");
    // The answer has to be waiting before the box opens, since onUi returns only after the box has
    // closed.
    session.robot().answerNextMessageBox(ui::IDOK);
    EXPECT_EQ(session.onUi([] { return ui::messageBox("hello"); }), ui::IDOK);
    EXPECT_EQ(session.record().messageBoxes.at(0).caption, "Tollbench Test");
    // The title outlives the test, so it is set back for the tests that follow.
    ui::setApplicationTitle("Tollbench");
}

TEST_F(DialogTest, FileDialogAnswersAndShellOpenAreRecorded) {
    // Answers are used in the order given: the path goes to the open dialog, and nullopt makes the
    // save dialog return as cancelled.
    session.robot().answerNextFileDialog(std::string("/tmp/a.vtf"));
    session.robot().answerNextFileDialog(std::nullopt);
    auto chosen = session.onUi([] {
        return ui::openFileDialog({"Open", "vtf", "", "", "Firmware|*.vtf||"});
    });
    auto cancelled = session.onUi([] { return ui::saveFileDialog({"Save", "txt", "", "", "Text|*.txt||"}); });
    session.onUi([] { ui::shellOpen("Data/DriverErrorLog.txt"); });
    EXPECT_EQ(chosen, "/tmp/a.vtf");
    EXPECT_EQ(cancelled, std::nullopt);
    auto record = session.record();
    ASSERT_EQ(record.fileDialogs.size(), 2u);
    EXPECT_TRUE(record.fileDialogs[0].open);
    // The filter string is split into entries at its bars, so "Firmware|*.vtf||" yields a first
    // entry named "Firmware".
    EXPECT_EQ(record.fileDialogs[0].filter.entries.at(0).name, "Firmware");
    EXPECT_FALSE(record.fileDialogs[1].open);
    EXPECT_EQ(record.shellOpens, std::vector<std::string>{"Data/DriverErrorLog.txt"});
}

namespace {
// A dialog whose button opens two dialogs in turn, as a page opens a tool from its handler.
class NestingDialog : public ui::Dialog {
  public:
    // Holds references only, so both dialogs and the results have to outlive this one.
    NestingDialog(LoggingDialog& first, LoggingDialog& second, std::vector<int>& results)
        : ui::Dialog(kDialog), first_(first), second_(second), results_(results) {
        onCommand(kButton, &NestingDialog::OnButton);
    }
    // Its handler may still be running when it is destroyed: the loop ends before its members go.
    ~NestingDialog() override { destroy(); }
    // The second dialog opens only after the first has returned, so while the handler runs this
    // dialog's own loop cannot end.
    void OnButton() {
        results_.push_back(first_.doModal());
        results_.push_back(second_.doModal());
    }

  private:
    LoggingDialog& first_;
    LoggingDialog& second_;
    std::vector<int>& results_;
};
}  // namespace

TEST_F(DialogTest, ADialogGoneEarlyEndsItsLoopAfterTheDialogsItsHandlerOpenedAndTheUiGoesOn) {
    LoggingDialog first, second;
    std::vector<int> nested;
    // Held by pointer so that the test can destroy it from another thread while its loop runs. The
    // dialogs and the vector it refers to are declared before it and so outlive it.
    auto outer = std::make_unique<NestingDialog>(first, second, nested);
    std::optional<int> result;
    session.start([&] { result = outer->doModal(); });
    ASSERT_TRUE(session.robot().waitUntil([&] { return outer->isCreated(); }));
    session.robot().click(*outer, kButton);
    // From here the click handler is inside the first dialog's doModal.
    ASSERT_TRUE(session.robot().waitUntil([&] { return first.isCreated(); }));
    // A test that ends early destroys its dialog from its own thread with a tool still up on it.
    auto gone = std::async(std::launch::async, [&] { outer.reset(); });
    // The wait is bounded so that a hang shows as a failure. The future of std::async blocks in
    // its destructor until the task ends, so leaving the test without requestQuit would hang as
    // well.
    if (gone.wait_for(std::chrono::seconds(10)) != std::future_status::ready) {
        session.context().requestQuit();  // lets the test end, failed
        FAIL() << "the dialog's loop did not end while a dialog opened on it was up";
    }
    ASSERT_TRUE(session.robot().waitUntil([&] { return session.finished(); }));
    // Being destroyed while open counts as a cancel for the outer dialog, unlike the -1 of the
    // nested ones.
    EXPECT_EQ(result, ui::IDCANCEL);
    // The tool ends unanswered, and so does what the handler opens after it while the loop ends.
    EXPECT_EQ(nested, (std::vector<int>{-1, -1}));
    // The UI thread serves on, and a dialog opened now runs its loop until it is ended.
    LoggingDialog next;
    std::optional<int> nextResult;
    session.start([&] { nextResult = next.doModal(); });
    ASSERT_TRUE(session.robot().waitUntil([&] { return next.isCreated(); }));
    // A click that reaches its handler shows that ending the earlier loops did not leave the UI
    // thread quitting.
    session.robot().click(next, kButton);
    EXPECT_EQ(session.onUi([&] { return next.log; }), std::vector<std::string>{"button"});
    session.onUi([&] { next.endDialog(5); });
    ASSERT_TRUE(session.robot().waitUntil([&] { return session.finished(); }));
    EXPECT_EQ(nextResult, 5);
}
