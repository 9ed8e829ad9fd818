// Tab and Enter in a multi-line edit on the live windows, typed at the keyboard: Tab always moves
// on to the next control; Enter is the dialog's (its default button) unless the edit starts new
// lines with it. The command interface's command text is such an edit: Enter closes the dialog.
#include <QApplication>
#include <QTextEdit>
#include <atomic>
#include <string>

#include "chiptools/prottest/DLG_SX_ProtTest.h"
#include "res/ResourceIds.h"
#include "sim/strixel/ptystrixel.h"
#include "tests/ui/qt/ChipQtFixture.h"
#include "tests/ui/qt/QtInput.h"
#include "ui/Dialog.h"
#include "ui/Template.h"

namespace {

// Types into multi-line edits through whichever window has the focus, then checks the text, the
// focus and how often the default button was pressed. One parameterised body covers a small dialog
// whose two edits differ only in WantReturn, and a last test sends similar keys to the command
// interface with a simulated chip connected. The suite's setup registers the small dialog's
// template, which has to exist before a dialog is built from its id.
constexpr int kEditsId = 9411;
constexpr int kCommand = 1001, kLines = 1002, kButton = 1003, kDefault = 1004;

void registerTemplate() {
    namespace st = ui::style;
    ui::DialogTemplate t;
    t.id = kEditsId;
    t.caption = "Edits";
    t.cx = 200;
    t.cy = 100;
    // The order here is the Tab order the cases expect: from kCommand to kLines, and from kLines
    // to kButton.
    t.controls = {
        {kCommand, ui::ControlKind::Edit, "", {7, 7, 120, 30}, st::MultiLine, 0},
        {kLines, ui::ControlKind::Edit, "", {7, 41, 120, 30}, st::MultiLine | st::WantReturn, 0},
        {kButton, ui::ControlKind::PushButton, "Button", {140, 7, 50, 14}, 0, 0},
        {kDefault, ui::ControlKind::PushButton, "Default", {140, 80, 50, 14}, st::DefaultButton, 0},
    };
    ui::registerTemplate(t);
}

class EditsDialog : public ui::Dialog {
  public:
    EditsDialog() : ui::Dialog(kEditsId) { onCommand(kDefault, &EditsDialog::OnDefault); }
    // Only counts and leaves the dialog open, so the test can go on to Tab after Enter and has to
    // end the dialog itself.
    void OnDefault() { ++defaults; }
    std::atomic<int> defaults{0};
};

class MultiLineEditKeys : public ChipQtFixture {
  protected:
    // Hides the base's static setup of the same name, so it has to call it first.
    static void SetUpTestSuite() {
        ChipQtFixture::SetUpTestSuite();
        registerTemplate();
    }
    // Keys and characters at the keyboard, to the window that has the focus.
    static void press(Qt::Key k) {
        ui::onUi([k] { qtinput::keyAtTheKeyboard(k); });
    }
    static void typeAtTheKeyboard(const std::string& text) {
        ui::onUi([&] {
            for (char ch : text)
                if (QWindow* w = QGuiApplication::focusWindow()) QTest::keyClick(w, ch);
        });
    }
    static QWidget* focused() {
        return ui::onUi([] { return QApplication::focusWidget(); });
    }
    // A click into the edit, as the pointer gives it the focus.
    void clickInto(const ui::Window& w, int id) {
        ui::onUi([&] {
            auto* edit = controlWidget<QTextEdit>(w, id);
            ASSERT_NE(edit, nullptr);
            // A QTextEdit receives its mouse events on the viewport, not on the outer widget.
            QTest::mouseClick(edit->viewport(), Qt::LeftButton);
        });
    }
};

struct EditCase {
    const char* name;
    int edit;
    int next;  // where Tab goes
    std::string afterEnter;
    int defaultsAfterEnter;
};

// Apart from its base because the TEST_F at the end uses the same helpers without a parameter.
class MultiLineEditKeysOf : public MultiLineEditKeys, public ::testing::WithParamInterface<EditCase> {};

TEST_P(MultiLineEditKeysOf, TabMovesOnAndEnterIsTheDialogsUnlessTheEditStartsNewLines) {
    const EditCase& c = GetParam();
    EditsDialog dlg;
    run([&] { dlg.doModal(); },
        [&] {
            ASSERT_TRUE(waitUntil([&] { return QGuiApplication::focusWindow() != nullptr; }));
            clickInto(dlg, c.edit);
            EXPECT_EQ(focused(), ui::onUi([&] { return controlWidget(dlg, c.edit); }));
            typeAtTheKeyboard("a5");
            press(Qt::Key_Return);
            EXPECT_TRUE(
                waitUntil([&] { return dlg.edit(c.edit).text() == c.afterEnter; }, std::chrono::seconds(5)))
                << dlg.edit(c.edit).text();
            EXPECT_EQ(dlg.defaults.load(), c.defaultsAfterEnter);
            press(Qt::Key_Tab);
            EXPECT_EQ(focused(), ui::onUi([&] { return controlWidget(dlg, c.next); }));
            // Compared again after Tab: a tab character typed into the edit would show up here.
            EXPECT_EQ(dlg.edit(c.edit).text(), c.afterEnter);
            ui::onUi([&] { dlg.endDialog(ui::IDCANCEL); });
        });
}

INSTANTIATE_TEST_SUITE_P(Edits, MultiLineEditKeysOf,
                         ::testing::Values(EditCase{"Plain", kCommand, kLines, "a5", 1},
                                           EditCase{"StartingNewLines", kLines, kButton, "a5\r\n", 0}),
                         [](const auto& info) { return std::string(info.param.name); });

TEST_F(MultiLineEditKeys, EnterInTheCommandInterfacesCommandTextClosesItWithTheTextAsTyped) {
    sim::PtyStrixel& chip = chips->addChip(1);
    connectChip(chip, 0);
    DLG_SX_ProtTest dlg;
    int result = 0;
    run([&] { result = dlg.doModal(); },
        [&] {
            ASSERT_TRUE(
                waitUntil([&] { return dlg.isCreated() && QGuiApplication::focusWindow() != nullptr; }));
            // A box over the dialog would take the click and the keys meant for the command text.
            ASSERT_EQ(ui::onUi([] { return visibleMessageBox(); }), nullptr);
            clickInto(dlg, IDC_PT_COMMAND);
            typeAtTheKeyboard("a5005b");
            // Tab goes on to SEND and back; the text holds no tab.
            press(Qt::Key_Tab);
            EXPECT_EQ(focused(), ui::onUi([&] { return controlWidget(dlg, IDC_PT_SEND_COMMAND); }));
            press(Qt::Key_Backtab);
            EXPECT_EQ(focused(), ui::onUi([&] { return controlWidget(dlg, IDC_PT_COMMAND); }));
            EXPECT_EQ(dlg.edit(IDC_PT_COMMAND).text(), "a5005b");
            // The focus has to be back in the edit by now, since on a push button Enter would
            // press that button instead.
            press(Qt::Key_Return);
            EXPECT_TRUE(waitUntil([&] { return !dlg.isCreated(); }, std::chrono::seconds(5)));
        });
    // Read once run has returned, when doModal has stored its result.
    EXPECT_EQ(result, ui::IDOK);
    EXPECT_EQ(dlg.m_commandText, "a5005b");
}

}  // namespace
