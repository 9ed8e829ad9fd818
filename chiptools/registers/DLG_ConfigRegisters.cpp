#include "chiptools/registers/DLG_ConfigRegisters.h"

#include "chiptools/registers/RegisterRows.h"
#include "res/ResourceIds.h"

namespace {

struct ListLayout {
    int id;
    RegisterList list;
    double address, item, value;  // column widths as parts of the list's width
};

const ListLayout kLists[] = {
    {IDC_CR_DEVICE_INFO, RegisterList::DeviceInfo, 0.2, 0.57, 0.23},
    {IDC_CR_HEALTH, RegisterList::Health, 0.27, 0.5, 0.23},
    {IDC_CR_OPERATING_STATE, RegisterList::OperatingState, 0.24, 0.56, 0.2},
    {IDC_CR_EXTENDED, RegisterList::Extended, 0.18, 0.6, 0.22},
};

}  // namespace

DLG_ConfigRegisters::DLG_ConfigRegisters(ui::Window* parent) : ui::Dialog(IDD_CONFIG_REGISTERS, parent) {
    onTimer(&DLG_ConfigRegisters::OnTimer);
}

bool DLG_ConfigRegisters::OnInitDialog() {
    ui::Dialog::OnInitDialog();
    m_snapshot = g_sxRegisterView;
    for (const ListLayout& l : kLists) {
        auto& view = listView(l.id);
        const int w = view.rect().width();
        view.insertColumn(0, "Address", static_cast<int>(l.address * w));
        view.insertColumn(1, "Item", static_cast<int>(l.item * w));
        view.insertColumn(2, "Value", static_cast<int>(l.value * w - 3));
        for (int row = 0; row < RegisterRowCount(l.list); ++row) view.insertItem(row, "");
    }
    ShowRegisterImage(true);
    setTimer(kRefreshTimer, kRefreshMs);
    return true;
}

void DLG_ConfigRegisters::OnTimer(int id) {
    (void)id;
    ShowRegisterImage(false);
}

void DLG_ConfigRegisters::ShowRegisterImage(bool force) {
    const SxRegisterImage view = g_sxRegisterView;
    if (!force && view == m_snapshot) return;
    for (const ListLayout& l : kLists) {
        auto& list = listView(l.id);
        const auto rows = RegisterRows(l.list, view.data());
        for (int r = 0; r < static_cast<int>(rows.size()); ++r) {
            list.setItemText(r, 0, rows[r].address);
            list.setItemText(r, 1, rows[r].item);
            list.setItemText(r, 2, rows[r].value);
        }
    }
}
