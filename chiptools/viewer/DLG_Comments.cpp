/*
 * Collects a free text and copies it from the edit to m_result only when OK is pressed.
 */
#include "chiptools/viewer/DLG_Comments.h"

#include "res/ResourceIds.h"

DLG_Comments::DLG_Comments() : ui::Dialog(IDD_COMMENTS) {
    onCommand(ui::IDOK, &DLG_Comments::OnClickedOk);
}

void DLG_Comments::DoDataExchange(ui::DataExchange& dx) {
    dx.text(IDC_COMMENT_TEXT, m_comment);
}

void DLG_Comments::OnClickedOk() {
    updateData(true);
    m_result = m_comment;
    endDialog(ui::IDOK);
}
