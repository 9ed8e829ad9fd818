/*
 * Takes three log switches and names from the caller and hands the edited values back in the same
 * members. OnInitDialog copies the In members to working copies bound to the controls, and
 * OnClickedOk copies them back, so leaving without OK keeps the caller's values. The check box
 * handlers enable or disable the controls that depend on them.
 */
#include "chiptools/viewer/DLG_SX_DataLogging.h"

#include "res/ResourceIds.h"

DLG_SX_DataLogging::DLG_SX_DataLogging() : ui::Dialog(IDD_SX_DATA_LOGGING) {
    onCommand(IDC_LOG_RECORD_TEXT, &DLG_SX_DataLogging::OnRecordAsciiTextFile);
    onCommand(IDC_LOG_RECORD_BINARY, &DLG_SX_DataLogging::OnRecordBinaryFile);
    onCommand(IDC_LOG_RECORD_THIRD, &DLG_SX_DataLogging::OnRecordThirdFile);
    onCommand(ui::IDOK, &DLG_SX_DataLogging::OnClickedOk);
}

// The template has no third check box; the form works without it.
void DLG_SX_DataLogging::enableIfPresent(int id, bool on) {
    if (ui::Control* c = findControl(id)) c->enable(on);
}

void DLG_SX_DataLogging::DoDataExchange(ui::DataExchange& dx) {
    dx.check(IDC_LOG_RECORD_TEXT, m_textSwitch);
    dx.check(IDC_LOG_RECORD_BINARY, m_binarySwitch);
    // The exchange is skipped when the check box is absent, so m_thirdSwitch keeps the caller's
    // value.
    if (findControl(IDC_LOG_RECORD_THIRD)) dx.check(IDC_LOG_RECORD_THIRD, m_thirdSwitch);
    dx.text(IDC_LOG_TEXT_NAME, m_textName);
    dx.text(IDC_LOG_BINARY_NAME, m_binaryName);
    dx.text(IDC_LOG_THIRD_NAME, m_thirdName);
}

bool DLG_SX_DataLogging::OnInitDialog() {
    // The working copies must be filled before updateData(false) below writes them to the
    // controls.
    m_textSwitch = m_textSwitchIn;
    m_binarySwitch = m_binarySwitchIn;
    m_thirdSwitch = m_thirdSwitchIn;
    m_textName = m_textNameIn;
    m_binaryName = m_binaryNameIn;
    m_thirdName = m_thirdNameIn;
    ui::Dialog::OnInitDialog();
    enableIfPresent(IDC_LOG_TEXT_NAME, m_textSwitch);
    enableIfPresent(IDC_LOG_BINARY_NAME, m_binarySwitch);
    enableIfPresent(IDC_LOG_THIRD_NAME, m_thirdSwitch);
    updateData(false);
    return true;
}

void DLG_SX_DataLogging::OnRecordAsciiTextFile() {
    updateData(true);
    enableIfPresent(IDC_LOG_TEXT_NAME, m_textSwitch);
}

void DLG_SX_DataLogging::OnRecordBinaryFile() {
    updateData(true);
    // The third file depends on the binary one: switching binary off also clears the third switch
    // and disables its controls.
    if (m_binarySwitch) {
        enableIfPresent(IDC_LOG_BINARY_NAME, true);
        enableIfPresent(IDC_LOG_RECORD_THIRD, true);
    } else {
        enableIfPresent(IDC_LOG_BINARY_NAME, false);
        m_thirdSwitch = false;
        enableIfPresent(IDC_LOG_RECORD_THIRD, false);
        enableIfPresent(IDC_LOG_THIRD_NAME, false);
    }
    // Shows the cleared third switch in its check box.
    updateData(false);
}

void DLG_SX_DataLogging::OnRecordThirdFile() {
    enableIfPresent(IDC_LOG_THIRD_NAME, m_thirdSwitch);
}

void DLG_SX_DataLogging::OnClickedOk() {
    // Names typed since the last exchange are still only in the controls, so they are read before
    // copying.
    updateData(true);
    m_textSwitchIn = m_textSwitch;
    m_binarySwitchIn = m_binarySwitch;
    m_thirdSwitchIn = m_thirdSwitch;
    m_textNameIn = m_textName;
    m_binaryNameIn = m_binaryName;
    m_thirdNameIn = m_thirdName;
    endDialog(ui::IDOK);
}
