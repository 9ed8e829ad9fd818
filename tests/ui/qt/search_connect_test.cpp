// Search and Connect on the live windows: the technician's click on the chip page finds a
// simulated chip and the connection report shows in the main dialog's status text.
#include <QPushButton>
#include <QTextEdit>

#include "app/shared/StatusLines.h"
#include "chiptools/common/ChipGlobals.h"
#include "devlib/serutil.h"
#include "res/ResourceIds.h"
#include "shell/DLG_tollbenchDlg.h"
#include "sim/strixel/ptystrixel.h"
#include "tests/support/tempdir.h"
#include "tests/ui/qt/ChipQtFixture.h"

namespace {

class SearchConnectTest : public ChipQtFixture {
  protected:
    // The status text as the rich edit on screen shows it.
    std::string shownStatus(DLG_tollbenchDlg& dlg) {
        return ui::onUi([&] {
            auto* edit = controlWidget<QTextEdit>(dlg, IDC_STATUS_TEXT);
            return edit ? edit->toPlainText().toStdString() : std::string();
        });
    }
};

TEST_F(SearchConnectTest, AClickFindsTheChipAndTheReportShowsInTheStatusText) {
    sim::StrixelConfig cfg;
    cfg.baudDivisor = 4;  // 230400: the search has to step through the rates
    chips->addChip(3, cfg);

    DLG_tollbenchDlg dlg(1);
    TAB_STRIXEL& page = dlg.m_strixelPage;
    run([&] { dlg.doModal(); },
        [&] {
            ASSERT_TRUE(waitUntil([&] { return page.isCreated() && backend->widgetOf(page) != nullptr; }));
            ASSERT_TRUE(waitUntil([&] {
                auto* b = controlWidget<QPushButton>(page, IDC_SX_SHOW_REGISTERS);
                return b && !b->isEnabled();
            })) << "device buttons wait for a connection";

            // The page checks each echo after a fixed wait, which a loaded machine can miss;
            // a miss ends with "No Strixel Detected..." and the technician clicks again.
            bool found = false;
            for (int attempt = 0; attempt < 3 && !found; ++attempt) {
                ui::onUi([&] {
                    ClearStatusLines(true);
                    dlg.RefreshStatusText();
                });
                clickButton(page, IDC_SX_SEARCH_AND_CONNECT);
                ASSERT_TRUE(waitUntil(
                    [&] {
                        const std::string shown = shownStatus(dlg);
                        const bool ended = shown.find("Connection: \tSuccess") != std::string::npos ||
                                           shown.find("No Strixel Detected...") != std::string::npos;
                        return ended && backend->widgetOf(page)->isEnabled();
                    },
                    std::chrono::seconds(120)));
                found = shownStatus(dlg).find("Connection: \tSuccess") != std::string::npos;
            }
            ASSERT_TRUE(found) << shownStatus(dlg);

            const std::string shown = shownStatus(dlg);
            for (const char* line : {"Device Type: \tStrixel", "Port Number: \t3", "Baud Rate: \t230400",
                                     "Packet Type: \t3", "Data Rate: \t100 Hz"})
                EXPECT_NE(shown.find(line), std::string::npos) << line << " in:\n" << shown;
            // The report's lines keep their places: line 0 first, then line 1 after it.
            EXPECT_EQ(shown.rfind("Connection: \tSuccess\nDevice Type: \tStrixel\n", 0), 0u) << shown;

            // The connection reached the chip page's widgets too.
            ASSERT_TRUE(waitUntil([&] {
                auto* b = controlWidget<QPushButton>(page, IDC_SX_SHOW_REGISTERS);
                return b && b->isEnabled();
            }));
            EXPECT_TRUE(g_sxPortOpen.load());
            EXPECT_EQ(g_sxBaudRate.load(), 230400);

            QImage shot = screenshot(dlg, "main_dialog_connected.png");
            ASSERT_FALSE(shot.isNull());
            EXPECT_GT(colourCount(shot), 3u) << "the screenshot is blank";
        });
}

}  // namespace
