#include "chiptools/page/PlaceholderDialog.h"
#include "chiptools/page/TAB_STRIXEL.h"
#include "chiptools/page/ToolDialogs.h"

int RunSetConfigDialog(TAB_STRIXEL& page) {
    PlaceholderDialog dialog(IDD_SX_SETCONFIG, &page);
    return dialog.doModal();
}
