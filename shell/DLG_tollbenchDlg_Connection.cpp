// The standard mode's station connection: Connect, Show Info, Select, the connection poll, the
// station chosen, and the lock and reconnection around camera programming. The device library
// has no station search, so these handlers leave the dialog as it is.
#include "shell/DLG_tollbenchDlg.h"

void DLG_tollbenchDlg::OnConnect() {}

void DLG_tollbenchDlg::OnShowInfo() {}

void DLG_tollbenchDlg::OnSelect() {}

void DLG_tollbenchDlg::ConnectionPoll() {}

ui::LResult DLG_tollbenchDlg::OnStationSelected(ui::WParam, ui::LParam) {
    return 0;
}

ui::LResult DLG_tollbenchDlg::OnCameraProgramming(ui::WParam, ui::LParam) {
    return 0;
}

ui::LResult DLG_tollbenchDlg::OnReinitDevice(ui::WParam, ui::LParam) {
    return 0;
}
