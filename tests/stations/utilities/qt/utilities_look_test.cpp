// The utilities page and the processor pass-through as the technician sees them on the live
// windows, in the standard mode's main dialog: screenshots of both, and the command shown whole
// in its large font.
#include <QApplication>
#include <QLabel>

#include "res/ResourceIds.h"
#include "shell/DLG_tollbenchDlg.h"
#include "tests/support/ptypair.h"
#include "tests/ui/qt/QtFixture.h"

namespace {

class UtilitiesLook : public QtFixture {
  protected:
    // The top-level widget of a dialog that a handler runs on its stack (UI thread).
    static QWidget* topLevel(int dialogId) {
        for (QWidget* w : QApplication::topLevelWidgets())
            if (w->isVisible() && w->objectName() == QString("window_%1").arg(dialogId)) return w;
        return nullptr;
    }
};

TEST_F(UtilitiesLook, ThePageAndThePassThroughDialog) {
    tbtest::PtyPair line;
    ports->addPort(3, line.slavePath());
    DLG_tollbenchDlg dlg(0);
    run([&] { dlg.doModal(); },
        [&] {
            ASSERT_TRUE(waitUntil([&] { return dlg.isCreated() && backend->widgetOf(dlg.m_blankPage); }));
            const QImage page = screenshot(dlg.m_blankPage, "utilities_page.png");
            EXPECT_GT(colourCount(page), 2u);

            clickButton(dlg.m_blankPage, IDC_UT_PROCESSOR_PASS_THROUGH);
            ASSERT_TRUE(waitUntil([] { return topLevel(IDD_PASS_THRU) != nullptr; }));
            ui::onUi([&] {
                QWidget* top = topLevel(IDD_PASS_THRU);
                auto* command = top->findChild<QLabel*>(QString("control_%1").arg(IDC_PTH_COMMAND));
                ASSERT_NE(command, nullptr);
                EXPECT_EQ(command->text().trimmed().toStdString(), "MPortAccess1");
                const QFontMetrics fm(command->font());
                EXPECT_GE(fm.height(), 22) << "Arial at 15 points";
                EXPECT_LE(fm.horizontalAdvance("MPortAccess8"), command->width());
                EXPECT_LE(fm.height(), command->height());
                QImage shot = top->grab().toImage();
                EXPECT_GT(colourCount(shot), 2u);
                std::filesystem::create_directories(TB_ARTIFACTS_DIR);
                shot.save(QString(TB_ARTIFACTS_DIR) + "/pass_thru.png");
                QKeyEvent escape(QEvent::KeyPress, Qt::Key_Escape, Qt::NoModifier);
                QCoreApplication::sendEvent(top, &escape);
            });
            EXPECT_TRUE(waitUntil([] { return topLevel(IDD_PASS_THRU) == nullptr; }));
        });
}

}  // namespace
