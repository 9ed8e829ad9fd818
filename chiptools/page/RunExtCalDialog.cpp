/*
 * Builds a DLG_SX_ExtCal on the page, runs it modally and returns its result.
 */
#include "chiptools/extcal/DLG_SX_ExtCal.h"
#include "chiptools/page/TAB_STRIXEL.h"
#include "chiptools/page/ToolDialogs.h"

int RunExtCalDialog(TAB_STRIXEL& page) {
    DLG_SX_ExtCal dialog(&page);
    return dialog.doModal();
}
