/*
 * Shows the shared register view as four tables and keeps them current from a timer. Opening the
 * dialog lays out columns and empty rows, fills them once by force and starts the timer. Each tick
 * then goes through the same fill routine, which leaves the tables alone while the view equals the
 * copy taken at the start.
 */
#include "chiptools/registers/DLG_ConfigRegisters.h"

#include "chiptools/registers/RegisterRows.h"
#include "res/ResourceIds.h"

namespace {

struct ListLayout {
    int id;
    RegisterList list;
};

// Ties each list control to its group of registers; setup and refresh both walk this table.
const ListLayout kLists[] = {
    {IDC_CR_DEVICE_INFO, RegisterList::DeviceInfo},
    {IDC_CR_HEALTH, RegisterList::Health},
    {IDC_CR_OPERATING_STATE, RegisterList::OperatingState},
    {IDC_CR_EXTENDED, RegisterList::Extended},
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
        const RegisterColumnWidths widths = RegisterColumns(l.list, view.rect().width());
        view.insertColumn(0, "Address", widths.address);
        view.insertColumn(1, "Item", widths.item);
        view.insertColumn(2, "Value", widths.value);
        // The refresh only sets texts, so the rows must exist beforehand and RegisterRowCount must
        // agree with what RegisterRows returns.
        for (int row = 0; row < RegisterRowCount(l.list); ++row) view.insertItem(row, "");
    }
    // Forced, because the snapshot was taken a moment ago and an unforced call would find nothing
    // changed and leave the rows blank.
    ShowRegisterImage(true);
    setTimer(kRefreshTimer, kRefreshMs);
    return true;
}

void DLG_ConfigRegisters::OnTimer(int id) {
    (void)id;
    ShowRegisterImage(false);
}

void DLG_ConfigRegisters::ShowRegisterImage(bool force) {
    // One local copy serves the comparison and all four tables.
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
