// The utilities page and the processor pass-through as the technician sees them on the live
// windows, in the standard mode's main dialog: screenshots of both, the command shown whole in
// its large font, and the Desk Line hub tests run to their end over a simulated hub.
#include <QApplication>
#include <QLabel>

#include "app/shared/AppGlobals.h"
#include "res/ResourceIds.h"
#include "shell/DLG_tollbenchDlg.h"
#include "tests/support/ptypair.h"
#include "tests/support/stationbench.h"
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

TEST_F(UtilitiesLook, TheHubTestsRunToTheirEndOnTheLiveWindows) {
    tbtest::StationBench bench;
    bench.addHubStation(
        1, 9, {tbtest::StationBench::imuImage(12, 41001), tbtest::StationBench::imuImage(12, 52002)});
    DLG_tollbenchDlg dlg(0);
    // The search's wider reply windows keep what it finds independent of the machine's load.
    g_sxSlowMode = true;
    run([&] { dlg.doModal(); },
        [&] {
            ASSERT_TRUE(waitUntil([&] { return dlg.isCreated() && backend->widgetOf(dlg.m_blankPage); }));
            clickButton(dlg.m_blankPage, IDC_UT_DESK_LINE_TESTS);
            ASSERT_TRUE(waitUntil([&] { return dlg.m_blankPage.hasTimer(1); }));
            EXPECT_FALSE(ui::onUi([&] { return dlg.m_blankPage.isWindowEnabled(); }));
            ASSERT_TRUE(waitUntil([&] { return !dlg.m_blankPage.hasTimer(1); }, std::chrono::seconds(60)));
            ui::onUi([&] {
                EXPECT_EQ(dlg.m_statusText[17], "[ TESTS COMPLETE ]");
                EXPECT_TRUE(dlg.control(IDC_CONNECT).isEnabled());
                EXPECT_FALSE(dlg.control(IDC_CANCEL_TESTS).isEnabled());
                EXPECT_TRUE(dlg.m_blankPage.isWindowEnabled());
            });
            const QImage shot = screenshot(dlg, "utilities_hub_tests.png");
            EXPECT_GT(colourCount(shot), 2u);
        });
}

}  // namespace
