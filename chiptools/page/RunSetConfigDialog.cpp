/*
 * Builds a DLG_SX_SetConfig on the page, runs it modally and returns its result.
 */
#include "chiptools/page/TAB_STRIXEL.h"
#include "chiptools/page/ToolDialogs.h"
#include "chiptools/setconfig/DLG_SX_SetConfig.h"

int RunSetConfigDialog(TAB_STRIXEL& page) {
    DLG_SX_SetConfig dialog(&page);
    return dialog.doModal();
}
