// The main dialog on the live windows: what the technician sees first.
#include <QLabel>
#include <QPushButton>
#include <QTextEdit>

#include "chiptools/common/ChipGlobals.h"
#include "devlib/serutil.h"
#include "res/ResourceIds.h"
#include "shell/DLG_tollbenchDlg.h"
#include "sim/strixel/ptystrixel.h"
#include "tests/ui/qt/ChipQtFixture.h"
#include "ui/qt/PictureBitmaps.h"

class MainWindowTest : public ChipQtFixture {
  protected:
    // The main dialog's init has run to its end: the status text has its dark background.
    bool initDone(DLG_tollbenchDlg& dlg) {
        return waitUntil([&] {
            auto* status = controlWidget<QTextEdit>(dlg, IDC_STATUS_TEXT);
            return status && status->palette().color(QPalette::Base) == QColor(36, 36, 36);
        });
    }
};

TEST_F(MainWindowTest, OpensInTheChipModeWithItsTitleCaptionAndButtonStates) {
    chips->addChip(3);  // a port to list, so the page opens without its no-ports box
    DLG_tollbenchDlg dlg(1);
    run([&] { dlg.doModal(); },
        [&] {
            ASSERT_TRUE(waitUntil([&] { return dlg.isCreated() && backend->widgetOf(dlg) != nullptr; }));
            ASSERT_TRUE(initDone(dlg));
            EXPECT_EQ(ui::onUi([] { return visibleMessageBox(); }), nullptr);
            ui::onUi([&] {
                QWidget* top = backend->widgetOf(dlg);
                EXPECT_TRUE(top->isWindow());
                EXPECT_TRUE(top->isVisible());
                EXPECT_EQ(top->windowTitle().toStdString(), dlg.windowText());
                EXPECT_TRUE(top->windowTitle().startsWith("Veltrane Tollbench"))
                    << top->windowTitle().toStdString();
                auto* group = top->findChild<QWidget*>(QString("control_%1").arg(IDC_MODE_GROUP));
                ASSERT_NE(group, nullptr);
                EXPECT_EQ(group->property("title").toString().toStdString(), "Strixel Application Mode");
                // Buttons mirror the layer's state, whatever it is.
                for (int id : {IDC_CONNECT, IDC_ERROR_LOG, IDC_SHOW_INFO, IDC_SELECT}) {
                    auto* b = top->findChild<QPushButton*>(QString("control_%1").arg(id));
                    ASSERT_NE(b, nullptr) << id;
                    EXPECT_EQ(b->isEnabled(), dlg.control(id).isEnabled()) << id;
                    EXPECT_EQ(b->text().toStdString(), dlg.control(id).text()) << id;
                }
                EXPECT_FALSE(
                    top->findChild<QPushButton*>(QString("control_%1").arg(IDC_CONNECT))->isEnabled());
                EXPECT_TRUE(
                    top->findChild<QPushButton*>(QString("control_%1").arg(IDC_ERROR_LOG))->isEnabled());
                // The chip page is shown inside the page area.
                QWidget* page = backend->widgetOf(dlg.m_strixelPage);
                ASSERT_NE(page, nullptr);
                EXPECT_FALSE(page->isWindow());
                EXPECT_TRUE(top->isAncestorOf(page));
            });
            // A state change in the layer reaches the widget.
            ui::onUi([&] { dlg.control(IDC_ERROR_LOG).enable(false); });
            EXPECT_TRUE(waitUntil([&] {
                return !backend->widgetOf(dlg)
                            ->findChild<QPushButton*>(QString("control_%1").arg(IDC_ERROR_LOG))
                            ->isEnabled();
            }));
            QImage shot = screenshot(dlg, "main_dialog.png");
            ASSERT_FALSE(shot.isNull());
            EXPECT_GT(colourCount(shot), 3u) << "the screenshot is blank";
            // The logo picture shows the program's bitmap when it is installed beside it.
            ui::onUi([&] {
                auto* logo = controlWidget<QLabel>(dlg, IDC_LOGO);
                ASSERT_NE(logo, nullptr);
                EXPECT_EQ(logo->pixmap().isNull(), ui::qt::pictureBitmap(IDB_LOGO).isNull());
            });
        });
}

// Without any port the chip page says so in a box while the main dialog is still opening; the
// dialog finishes opening once the technician has answered it.
TEST_F(MainWindowTest, WithoutPortsTheNoPortsBoxShowsAndTheDialogOpensAfterIt) {
    DLG_tollbenchDlg dlg(1);
    run([&] { dlg.doModal(); },
        [&] {
            QMessageBox* box = nullptr;
            ASSERT_TRUE(waitUntil([&] { return (box = visibleMessageBox()) != nullptr; }));
            ui::onUi([&] {
                EXPECT_EQ(box->windowTitle().toStdString(), "No COMM Ports Detected");
                EXPECT_EQ(box->text().toStdString(),
                          "Please install communication port(s) and restart the application.");
                box->button(QMessageBox::Ok)->click();
            });
            EXPECT_TRUE(initDone(dlg));
            EXPECT_EQ(ui::onUi([] { return visibleMessageBox(); }), nullptr);
        });
}
