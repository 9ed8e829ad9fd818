// The main dialog's status text and the application messages it serves.
#include "app/shared/AppGlobals.h"
#include "res/ResourceIds.h"
#include "shell/DLG_tollbenchDlg.h"

namespace {
// A negative value leaves that button alone. Row 2, for example, has -1, 0, 0: cancel is
// untouched, while connect and test log go off.
struct TitleCode {
    const char* title;  // nullptr: none
    int cancel;         // 1 on, 0 off, -1 unchanged
    int connect;
    int testLog;
};
// Title codes 0 to 7 of the status update.
constexpr TitleCode kTitleCodes[] = {
    {nullptr, -1, -1, -1},
    {"DESK LINE HUB TESTS", 1, 0, -1},
    {"VT-310 SYSTEM SELF-TEST", -1, 0, 0},
    {"IMU WARMUP DISPLAY", 1, -1, -1},
    // The wireless test holds the device library: no search beside it.
    {"WIRELESS SIGNAL STRENGTH TEST", 1, 0, -1},
    {"STATIC CALIBRATION BIAS TESTS", 1, -1, -1},
    {"IMU CALIBRATION DATA CHECK", -1, -1, -1},
    {nullptr, 0, 1, -1},
};
}  // namespace

std::string DLG_tollbenchDlg::StatusText() const {
    // Lines 0 and 1, an empty line, then lines 2 to 26: 28 lines in all.
    std::string text = m_statusText[0] + "\r\n" + m_statusText[1] + "\r\n\r\n";
    for (int i = 2; i < kStatusLineCount; ++i) text += m_statusText[i] + "\r\n";
    return text;
}

// Replaces all the dialog's own lines with the shared ones, so text set directly in m_statusText
// lasts only until the next refresh.
void DLG_tollbenchDlg::RefreshStatusText() {
    for (int i = 0; i < kStatusLineCount; ++i) m_statusText[i] = g_statusLines.get(i);
    ShowStatusText();
}

void DLG_tollbenchDlg::ShowStatusText() {
    auto& status = richEdit(IDC_STATUS_TEXT);
    status.setText(StatusText());  // replaced whole in one call
    updateData(false);
}

// Stops one short of the end: the last line, index 26, keeps its text.
void DLG_tollbenchDlg::ClearStatusStrings() {
    for (int i = 0; i < kStatusLineCount - 1; ++i) m_statusText[i].clear();
    ShowStatusText();
}

ui::LResult DLG_tollbenchDlg::OnStatusUpdate(ui::WParam, ui::LParam titleCode) {
    RefreshStatusText();
    // Keeps the index inside the eight-row table; code 0 or one out of range only refreshes the
    // text.
    if (titleCode < 1 || titleCode > 7) return 0;
    const TitleCode& code = kTitleCodes[titleCode];
    if (code.cancel >= 0) button(IDC_CANCEL_TESTS).enable(code.cancel == 1);
    if (code.connect >= 0) button(IDC_CONNECT).enable(code.connect == 1);
    if (code.testLog >= 0) button(IDC_TEST_LOG).enable(code.testLog == 1);
    if (titleCode == 2) g_testLogAvailable.store(true);
    // The hub tests' next report starts on a clean buffer.
    if (titleCode == 1) ClearStatusLines(false);
    if (code.title) {
        m_statusText[2] = code.title;
        ShowStatusText();
    } else {
        updateData(false);
    }
    return 0;
}

// Takes away the page of the previous selection before choosing the next, but does not remove the
// page at index 0. In state -1 it stops after that removal.
ui::LResult DLG_tollbenchDlg::OnSelectPage(ui::WParam page, ui::LParam) {
    if (m_stationPageAdded) {
        if (m_pageArea.activeIndex() != 0) m_pageArea.removePage(m_pageArea.activeIndex());
        m_stationPageAdded = false;
    }
    if (m_operationState == -1) return 0;
    m_stationPageAdded = true;
    // Compares addresses, so it finds this very page object; -1 means it is not in the page area.
    auto indexOf = [this](ui::PropertyPage& p) {
        for (int i = 0; i < m_pageArea.pageCount(); ++i)
            if (m_pageArea.page(i) == &p) return i;
        return -1;
    };
    if (page == 0) {
        if (int i = indexOf(m_blankPage); i >= 0) m_pageArea.setActivePage(i);
    } else if (page == 1) {
        // A page object can be in the page area once only.
        int i = indexOf(m_strixelPage);
        if (i < 0) {
            m_pageArea.addPage(m_strixelPage);
            i = m_pageArea.pageCount() - 1;
        }
        m_pageArea.setActivePage(i);
    }
    return 0;
}

ui::LResult DLG_tollbenchDlg::OnRemovePage(ui::WParam, ui::LParam) {
    // Dropped so that the next OnSelectPage does not remove a further page.
    m_stationPageAdded = false;
    m_pageArea.removePage(m_pageArea.activeIndex());
    return 0;
}

ui::LResult DLG_tollbenchDlg::OnEnableConnect(ui::WParam, ui::LParam) {
    button(IDC_CONNECT).enable(true);
    updateData(false);
    return 0;
}

// Sets the shared flag and the button together, so the two agree.
ui::LResult DLG_tollbenchDlg::OnEnableTestLog(ui::WParam, ui::LParam) {
    g_testLogAvailable.store(true);
    button(IDC_TEST_LOG).enable(true);
    updateData(false);
    return 0;
}

// Gives back the info and connect buttons after a run; the test log button is left to
// OnEnableTestLog.
ui::LResult DLG_tollbenchDlg::OnTestFinished(ui::WParam, ui::LParam) {
    button(IDC_CANCEL_TESTS).enable(false);
    button(IDC_CONNECT).enable(true);
    button(IDC_SHOW_INFO).enable(true);
    updateData(false);
    return 0;
}

// Unlike OnTestFinished, it turns info and select off, leaving connect as the way on.
ui::LResult DLG_tollbenchDlg::OnHubTestsDone(ui::WParam, ui::LParam) {
    for (int id : {IDC_CANCEL_TESTS, IDC_SHOW_INFO, IDC_SELECT}) button(id).enable(false);
    button(IDC_CONNECT).enable(true);
    updateData(false);
    return 0;
}
