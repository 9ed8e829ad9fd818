/*
 * Runs a DLG_SerialViewer modally and returns its result; this dialog takes no page.
 */
#include "chiptools/page/TAB_STRIXEL.h"
#include "chiptools/page/ToolDialogs.h"
#include "chiptools/viewer/DLG_SerialViewer.h"

int RunSerialViewerDialog(TAB_STRIXEL& page) {
    (void)page;
    DLG_SerialViewer dialog;
    return dialog.doModal();
}
