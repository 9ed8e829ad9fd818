// The main dialog on the live windows: what the technician sees first.
#include <QLabel>
#include <QPushButton>
#include <QTextEdit>
#include <set>

#include "app/shell/DLG_tollbenchDlg.h"
#include "res/ResourceIds.h"
#include "tests/ui/qt/QtFixture.h"

class MainWindowTest : public QtFixture {};

TEST_F(MainWindowTest, OpensInTheChipModeWithItsTitleCaptionAndButtonStates) {
    DLG_tollbenchDlg dlg(1);
    run([&] { dlg.doModal(); },
        [&] {
            ASSERT_TRUE(waitUntil([&] { return dlg.isCreated() && backend->widgetOf(dlg) != nullptr; }));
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
            std::set<QRgb> colours;
            for (int y = 0; y < shot.height(); y += 4)
                for (int x = 0; x < shot.width(); x += 4) colours.insert(shot.pixel(x, y));
            EXPECT_GT(colours.size(), 3u) << "the screenshot is blank";
        });
}
