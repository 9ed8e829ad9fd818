// The chip tools as the technician sees them on the live windows: a tool dialog opens centred
// over the main dialog and stays above it, the viewer's screenshot holds its controls on the
// viewer's white, and the texts the dialogs set in their own fonts are bold at their heights.
#include <QApplication>
#include <QLabel>
#include <QPushButton>
#include <QScrollBar>
#include <QTreeWidget>

#include "chiptools/common/ChipGlobals.h"
#include "chiptools/extcal/DLG_SX_ExtCal.h"
#include "chiptools/registers/DLG_ConfigRegisters.h"
#include "chiptools/setconfig/DLG_SX_SetConfig.h"
#include "chiptools/viewer/DLG_SerialViewer.h"
#include "devlib/serutil.h"
#include "res/ResourceIds.h"
#include "shell/DLG_tollbenchDlg.h"
#include "sim/strixel/ptystrixel.h"
#include "tests/support/tempdir.h"
#include "tests/ui/qt/ChipQtFixture.h"

namespace {

constexpr int kPort = 4;  // COM5

class ChipDialogsLook : public ChipQtFixture {
  protected:
    void connect(sim::PtyStrixel& chip) { connectChip(chip, kPort); }
    // The top-level widget of a dialog that a handler runs on its stack (UI thread).
    static QWidget* topLevel(int dialogId) {
        for (QWidget* w : QApplication::topLevelWidgets())
            if (w->isVisible() && w->objectName() == QString("window_%1").arg(dialogId)) return w;
        return nullptr;
    }
    // Answers the box on screen with OK; false when none came.
    bool answerBox(std::string* text = nullptr) {
        QMessageBox* box = nullptr;
        if (!waitUntil([&] { return (box = visibleMessageBox()) != nullptr; })) return false;
        ui::onUi([&] {
            if (text) *text = box->text().toStdString();
            box->button(QMessageBox::Ok)->click();
        });
        return waitUntil([] { return visibleMessageBox() == nullptr; });
    }
    // The font a label is drawn in: bold or not, and its cell height in pixels.
    std::pair<bool, int> labelFont(const ui::Window& w, int id) {
        return ui::onUi([&] {
            auto* label = controlWidget<QLabel>(w, id);
            if (!label) return std::pair{false, 0};
            return std::pair{label->font().bold(), QFontMetrics(label->font()).height()};
        });
    }

    tbtest::TempDir program;  // the viewer's working folder: its Data/ goes here
};

TEST_F(ChipDialogsLook, AToolDialogOpensCentredOverTheMainDialogAndStaysAboveIt) {
    chips->addChip(4);  // a port to list, so the page opens without its no-ports box
    DLG_tollbenchDlg dlg(1);
    run([&] { dlg.doModal(); },
        [&] {
            ASSERT_TRUE(waitUntil([&] { return dlg.isCreated() && backend->widgetOf(dlg.m_strixelPage); }));
            // Beside each tool button its bitmap, not an empty square.
            ui::onUi([&] {
                for (int id = IDC_SX_BITMAP_FIRST; id <= IDC_SX_BITMAP_EXTRA; ++id) {
                    if (id == IDC_SX_BITMAP_LAST + 1) continue;
                    auto* picture = controlWidget<QLabel>(dlg.m_strixelPage, id);
                    ASSERT_NE(picture, nullptr) << id;
                    EXPECT_FALSE(picture->pixmap().isNull()) << "picture " << id;
                }
            });
            clickButton(dlg.m_strixelPage, IDC_SX_COMMAND_INTERFACE);
            ASSERT_TRUE(waitUntil([] { return topLevel(IDD_SX_PROT_TEST) != nullptr; }));
            ui::onUi([&] {
                QWidget* main = backend->widgetOf(dlg);
                QWidget* tool = topLevel(IDD_SX_PROT_TEST);
                EXPECT_TRUE(tool->isWindow());
                EXPECT_EQ(tool->parentWidget(), main) << "kept above the main dialog";
                const QPoint offset = tool->geometry().center() - main->geometry().center();
                EXPECT_LE(offset.manhattanLength(), 2)
                    << "tool at " << tool->x() << "," << tool->y() << " " << tool->width() << "x"
                    << tool->height() << ", main at " << main->x() << "," << main->y() << " " << main->width()
                    << "x" << main->height();
                EXPECT_TRUE(main->geometry().contains(tool->geometry())) << "never at the screen's corner";
                QKeyEvent escape(QEvent::KeyPress, Qt::Key_Escape, Qt::NoModifier);
                QCoreApplication::sendEvent(tool, &escape);
            });
            EXPECT_TRUE(waitUntil([] { return topLevel(IDD_SX_PROT_TEST) == nullptr; }));
            ui::onUi([&] { dlg.endDialog(ui::IDCANCEL); });
        });
}

TEST_F(ChipDialogsLook, TheViewersScreenshotHoldsItsControlsOnWhite) {
    sim::PtyStrixel& chip = chips->addChip(kPort + 1);
    connect(chip);
    DLG_SerialViewer viewer;
    viewer.m_programFolder = program.path();
    viewer.m_automationPaths = {program.file("SX_ENV.txt"), program.file("SX_SETUP.txt")};
    run([&] { viewer.doModal(); },
        [&] {
            ASSERT_TRUE(
                waitUntil([&] { return viewer.isCreated() && backend->widgetOf(viewer) != nullptr; }));
            // Streaming, so the counters show their texts.
            clickButton(viewer, IDC_SV_START_STREAMING);
            ASSERT_TRUE(waitUntil([&] {
                auto* errors = controlWidget<QLabel>(viewer, IDC_SV_ERRORS);
                return viewer.streaming() && errors && !errors->text().isEmpty();
            }));
            clickButton(viewer, IDC_SV_SCREENSHOT);
            std::string text;
            ASSERT_TRUE(answerBox(&text));
            EXPECT_EQ(text, "Image saved to 'Data/1234/ScreenShot_0000.png'.");
            const QImage shot(QString::fromStdString(program.file("Data/1234/ScreenShot_0000.png")));
            ASSERT_FALSE(shot.isNull());
            shot.save(QString(TB_ARTIFACTS_DIR) + "/viewer_screenshot.png");
            const QSize client = ui::onUi([&] { return backend->widgetOf(viewer)->size(); });
            EXPECT_EQ(shot.size(), client);

            // The button band: the buttons and the counters' texts, not one flat fill.
            const QRect band(0, 0, shot.width(), DLG_SerialViewer::kBandHeight);
            const ui::Rect start = viewer.control(IDC_SV_START_STREAMING).rect();
            std::set<QRgb> inButton;
            for (int y = start.top; y < start.bottom; ++y)
                for (int x = start.left; x < start.right; ++x) inButton.insert(shot.pixel(x, y) & 0xFFFFFF);
            EXPECT_GT(inButton.size(), 3u) << "the Start Streaming button with its caption";
            EXPECT_FALSE(inButton.count(0xFFFFFF) && inButton.size() == 1);
            // The counters' text, dark on the viewer's white.
            const ui::Rect errors = viewer.control(IDC_SV_ERRORS).rect();
            int dark = 0;
            for (int y = errors.top; y < errors.bottom; ++y)
                for (int x = errors.left; x < errors.right; ++x) dark += qGray(shot.pixel(x, y)) < 128;
            EXPECT_GT(dark, 20) << "the counters' text";
            // The status line of the bytes on its grey, the viewer's white around it.
            const ui::Rect bytes = viewer.control(IDC_SV_BYTES).rect();
            EXPECT_EQ(shot.pixel(bytes.left + 3, bytes.top + 2) & 0xFFFFFF, 0xC8C8C8u);
            // Where no control lies the viewer's own white shows: its margins.
            for (QPoint p : {QPoint(10, 2), QPoint(shot.width() - 3, 2), QPoint(10, band.bottom() - 4)})
                EXPECT_EQ(shot.pixel(p) & 0xFFFFFF, 0xFFFFFFu) << p.x() << "," << p.y();
            EXPECT_TRUE(std::filesystem::exists(program.file("Data/1234/ScreenShot_0000.png")));
            pressKey(viewer, Qt::Key_Escape);
            EXPECT_TRUE(waitUntil([&] { return !viewer.isCreated(); }));
        });
}

TEST_F(ChipDialogsLook, EveryRegisterRowsNameIsReadWholeAtTheDefaultSize) {
    g_sxRegisterView.fill(0xFF);  // the widest values
    DLG_ConfigRegisters dlg;
    run([&] { dlg.doModal(); },
        [&] {
            ASSERT_TRUE(waitUntil([&] { return dlg.isCreated() && backend->widgetOf(dlg) != nullptr; }));
            const int lists[] = {IDC_CR_DEVICE_INFO, IDC_CR_HEALTH, IDC_CR_OPERATING_STATE, IDC_CR_EXTENDED};
            // Qt lays the rows out a moment after they are filled.
            ASSERT_TRUE(waitUntil([&] {
                for (int id : lists) {
                    auto* tree = controlWidget<QTreeWidget>(dlg, id);
                    const int rows = tree ? tree->topLevelItemCount() : 0;
                    if (rows == 0 || !tree->isVisible() ||
                        tree->visualItemRect(tree->topLevelItem(rows - 1)).isEmpty())
                        return false;
                }
                return true;
            }));
            // A scroll bar shown while the columns were still narrow goes once the view settles;
            // one that stays is a name that does not fit.
            waitUntil(
                [&] {
                    for (int id : lists)
                        if (controlWidget<QTreeWidget>(dlg, id)->horizontalScrollBar()->isVisible())
                            return false;
                    return true;
                },
                std::chrono::seconds(2));
            screenshot(dlg, "register_view.png");
            for (int id : lists) {
                ui::onUi([&] {
                    auto* tree = controlWidget<QTreeWidget>(dlg, id);
                    ASSERT_NE(tree, nullptr) << id;
                    EXPECT_FALSE(tree->horizontalScrollBar()->isVisible()) << "list " << id;
                    const QFontMetrics fm(tree->font());
                    for (int row = 0; row < tree->topLevelItemCount(); ++row) {
                        for (int col = 0; col < tree->columnCount(); ++col) {
                            const QRect cell = tree->visualItemRect(tree->topLevelItem(row));
                            const QString text = tree->topLevelItem(row)->text(col);
                            // Qt's item text margin on each side, as the layout check allows.
                            EXPECT_LE(fm.horizontalAdvance(text) + 6, tree->columnWidth(col))
                                << "list " << id << " row " << row << " \"" << text.toStdString() << "\"";
                            EXPECT_LE(cell.bottom(), tree->viewport()->height())
                                << "list " << id << " row " << row;
                        }
                    }
                });
            }
            ui::onUi([&] { dlg.endDialog(ui::IDCANCEL); });
        });
}

TEST_F(ChipDialogsLook, TheSettingsStatusTextIsBoldAtSixteenPixels) {
    DLG_SX_SetConfig dlg;
    run([&] { dlg.doModal(); },
        [&] {
            ASSERT_TRUE(waitUntil([&] { return dlg.isCreated() && backend->widgetOf(dlg) != nullptr; }));
            const auto [bold, height] = labelFont(dlg, IDC_SC_STATUS);
            EXPECT_TRUE(bold);
            EXPECT_NEAR(height, 16, 1);
            EXPECT_FALSE(ui::onUi([&] { return controlWidget(dlg, IDC_SC_HELP)->font().bold(); }))
                << "the other controls keep the dialog's font";
            ui::onUi([&] { dlg.endDialog(ui::IDCANCEL); });
        });
}

TEST_F(ChipDialogsLook, TheBoresightsCurrentStepIsBoldAtSixteenPixelsTheOthersNormalAtFourteen) {
    sim::PtyStrixel& chip = chips->addChip(kPort + 1);
    connect(chip);
    DLG_SX_ExtCal dlg;
    run([&] { dlg.doModal(); },
        [&] {
            std::string text;
            ASSERT_TRUE(answerBox(&text));
            EXPECT_EQ(text, "Device set to Packet Type 3 at 200Hz.");
            ASSERT_TRUE(waitUntil([&] { return dlg.isCreated() && backend->widgetOf(dlg) != nullptr; }));
            clickButton(dlg, IDC_EC_RUN_PROCESS);
            ASSERT_TRUE(waitUntil([&] { return dlg.step() >= 1; }));
            const auto [bold, height] = labelFont(dlg, IDC_EC_STEP1);
            EXPECT_TRUE(bold);
            EXPECT_NEAR(height, 16, 1);
            for (int id : {IDC_EC_STEP2, IDC_EC_STEP3, IDC_EC_STEP4, IDC_EC_STEP5, IDC_EC_STEP6}) {
                const auto [otherBold, otherHeight] = labelFont(dlg, id);
                EXPECT_FALSE(otherBold) << id;
                EXPECT_NEAR(otherHeight, 14, 1) << id;
            }
            screenshot(dlg, "boresight_step1.png");
            clickButton(dlg, IDC_EC_CLOSE);
            EXPECT_TRUE(waitUntil([&] { return !dlg.isCreated(); }));
        });
}

}  // namespace
