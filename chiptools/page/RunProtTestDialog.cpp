/*
 * Builds a DLG_SX_ProtTest on the page, runs it modally and returns its result.
 */
#include "chiptools/page/TAB_STRIXEL.h"
#include "chiptools/page/ToolDialogs.h"
#include "chiptools/prottest/DLG_SX_ProtTest.h"

int RunProtTestDialog(TAB_STRIXEL& page) {
    DLG_SX_ProtTest dialog(&page);
    return dialog.doModal();
}
