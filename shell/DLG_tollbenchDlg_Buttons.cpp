// The main dialog's buttons, options, mode control and timer.
#include "app/shared/AppGlobals.h"
#include "res/ResourceIds.h"
#include "shell/DLG_tollbenchDlg.h"
#include "ui/MessageBox.h"

void DLG_tollbenchDlg::OnCancelTests() {
    // Only raises the flag and tells the user; nothing is stopped here, so a device operation
    // under way runs on.
    g_cancelTests.store(true);
    g_statusLines.set(25, "[ Cancelling Tests After Current Device Operation ]");
}

void DLG_tollbenchDlg::OnTestLog() {
    ui::shellOpen("Data/SelfTestReport.txt");
}
void DLG_tollbenchDlg::OnErrorLog() {
    ui::shellOpen("Data/DriverErrorLog.txt");
}

void DLG_tollbenchDlg::OnBluetoothSearch() {
    // The check box must be read into its member first, as the next line derives the global from
    // that member.
    updateData(true);
    g_sxSlowMode.store(m_bluetoothSearch == 1);
    updateData(false);
}

void DLG_tollbenchDlg::OnSearch256Ports() {
    updateData(true);
    g_portsToSearch.store(m_search256Ports == 1 ? 256 : 64);
    updateData(false);
}

void DLG_tollbenchDlg::RemoveAllPages() {
    // The count is taken once, before removals can change the active index. With a base page and
    // an active station page, the index is 1 and page 0 goes twice.
    for (int n = m_pageArea.activeIndex() + 1; n > 0; --n) m_pageArea.removePage(0);
}

void DLG_tollbenchDlg::OnModeSpin(ui::UpDownChange& change) {
    ClearStatusLines(true);
    for (auto& s : m_statusText) s.clear();
    // The notification carries the position before the change; the control wraps, so every
    // click toggles between the two modes.
    if (change.pos == 1 || change.pos == 0) {
        RemoveAllPages();
        const bool toStandard = change.pos == 1;
        m_pageArea.addPage(toStandard ? static_cast<ui::PropertyPage&>(m_blankPage) : m_strixelPage);
        m_pageArea.setActivePage(0);
        m_modeCaption = toStandard ? "Standard Application Mode" : "Strixel Application Mode";
        m_appMode = toStandard ? 0 : 1;
        // RemoveAllPages has taken a station page along with the base page, so a later search must
        // not try to remove it.
        m_stationPageAdded = false;
        button(IDC_CONNECT).enable(toStandard);
        for (int id : {IDC_SELECT, IDC_TEST_LOG, IDC_SHOW_INFO, IDC_CANCEL_TESTS}) button(id).enable(false);
    }
    updateData(false);
}

void DLG_tollbenchDlg::OnTimer(int id) {
    (void)id;  // the dialog has one timer at a time, always id 1
    // The status text is refreshed here only in state 1 and until the test loop ends. State -1 is
    // a search; the remaining states go to SelfTestRunTimer alone.
    if (m_operationState == 1) {
        if (!g_testLoopEnded.load()) RefreshStatusText();
        SelfTestRunTimer();
    } else if (m_operationState == -1) {
        ConnectionPoll();
    } else {
        SelfTestRunTimer();
    }
}
