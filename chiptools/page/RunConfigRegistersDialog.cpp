/*
 * Builds a DLG_ConfigRegisters on the page, runs it modally and returns its result.
 */
#include "chiptools/page/TAB_STRIXEL.h"
#include "chiptools/page/ToolDialogs.h"
#include "chiptools/registers/DLG_ConfigRegisters.h"

int RunConfigRegistersDialog(TAB_STRIXEL& page) {
    DLG_ConfigRegisters dialog(&page);
    return dialog.doModal();
}
