// The standard mode on the live windows over simulated stations: Connect, the chooser, each
// station page with its Show Info, kept as screenshots. What the search finds hangs on the
// stations answering within the core's reply windows: a timing test.
#include <QComboBox>
#include <optional>

#include "app/shared/AppGlobals.h"
#include "res/ResourceIds.h"
#include "shell/DLG_tollbenchDlg.h"
#include "stations/connection/DLG_DeviceSelection.h"
#include "tests/support/stationbench.h"
#include "tests/ui/qt/QtFixture.h"

namespace {

class StationPagesLook : public QtFixture {
  protected:
    DLG_DeviceSelection* chooser() {
        DLG_DeviceSelection* found = nullptr;
        waitUntil([&] {
            found = dynamic_cast<DLG_DeviceSelection*>(context->innermostModalWindow());
            return found != nullptr && backend->widgetOf(*found) != nullptr;
        });
        return found;
    }
    // Clicks the chooser's OK through Qt's event queue. The chooser's window goes with the click,
    // so nothing is queued behind it: the caller waits for what the choice does.
    void pressOk(DLG_DeviceSelection& c) {
        ui::onUi([&] {
            QPointer<QAbstractButton> b(controlWidget<QAbstractButton>(c, ui::IDOK));
            ASSERT_TRUE(b);
            QMetaObject::invokeMethod(
                b.data(),
                [b] {
                    if (b) b->click();
                },
                Qt::QueuedConnection);
        });
    }
    std::string statusText(DLG_tollbenchDlg& dlg) {
        return ui::onUi([&] { return dlg.richEdit(IDC_STATUS_TEXT).text(); });
    }
    static bool contains(const std::string& text, const std::string& part) {
        return text.find(part) != std::string::npos;
    }
};

TEST_F(StationPagesLook, EachStationPageWithItsInformation) {
    std::optional<tbtest::StationBench> bench(std::in_place);
    bench->addImu(1, 62, tbtest::StationBench::imuImage(12, 1111));
    bench->addImu(2, 100, tbtest::StationBench::imuImage(12, 2222));
    bench->addImu(3, 90, tbtest::StationBench::imuImage(12, 3333));
    bench->addCamera(4, 104, tbtest::StationBench::cameraBlock(4444));
    struct Row {
        int row;
        const ui::PropertyPage* page;
        std::string line;  // one line of its information
        const char* file;
    };
    DLG_tollbenchDlg dlg(0);
    const Row rows[] = {
        {0, &dlg.m_imuPage, "Temperature: 30 Degrees Celsius", "station_page_imu.png"},
        {1, &dlg.m_brindlePage, "Station Type: VT-310 BRINDLE", "station_page_brindle.png"},
        {2, &dlg.m_corrinPage, "Station Type: VT-310 CORRIN", "station_page_corrin.png"},
        {3, &dlg.m_lumo2Page, "Serial Number: 4444", "station_page_camera.png"},
    };
    run([&] { dlg.doModal(); },
        [&] {
            ASSERT_TRUE(waitUntil([&] { return dlg.isCreated() && backend->widgetOf(dlg); }));
            g_sxSlowMode = true;  // the wider reply windows keep the search independent of the load
            clickButton(dlg, IDC_CONNECT);
            for (const Row& r : rows) {
                SCOPED_TRACE(r.file);
                if (r.row > 0) clickButton(dlg, IDC_SELECT);
                DLG_DeviceSelection* c = chooser();
                ASSERT_NE(c, nullptr);
                ui::onUi([&] {
                    auto* list = controlWidget<QComboBox>(*c, IDC_DEVICE_SELECTION_LIST);
                    ASSERT_NE(list, nullptr);
                    EXPECT_EQ(list->count(), 4);
                    c->combo(IDC_DEVICE_SELECTION_LIST).setCurSel(r.row);
                });
                if (r.row == 0) screenshot(*c, "station_chooser.png");
                pressOk(*c);
                ASSERT_TRUE(waitUntil([&] { return dlg.m_pageArea.activePage() == r.page; }));
                clickButton(dlg, IDC_SHOW_INFO);
                ASSERT_TRUE(waitUntil([&] { return contains(statusText(dlg), r.line); })) << statusText(dlg);
                const QImage shot = screenshot(dlg, r.file);
                EXPECT_GT(colourCount(shot), 2u);
            }
            ui::onUi([&] { dlg.endDialog(ui::IDCANCEL); });
        });
    bench.reset();
}

}  // namespace
