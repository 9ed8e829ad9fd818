// The self-test run and the two other runs the main dialog's timer watches (image noise tests,
// camera warm-up). No station page runs a test, so nothing starts a run.
#include "shell/DLG_tollbenchDlg.h"

ui::LResult DLG_tollbenchDlg::OnRunSelfTests(ui::WParam, ui::LParam) {
    m_operationState = 1;
    StartSelfTests();
    return 0;
}

void DLG_tollbenchDlg::StartSelfTests() {}

void DLG_tollbenchDlg::SelfTestRunTimer() {}

ui::LResult DLG_tollbenchDlg::OnImageNoiseTests(ui::WParam, ui::LParam) {
    return 0;
}

ui::LResult DLG_tollbenchDlg::OnCameraWarmup(ui::WParam, ui::LParam) {
    return 0;
}
