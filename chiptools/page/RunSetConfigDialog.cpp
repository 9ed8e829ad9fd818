#include "chiptools/page/PlaceholderDialog.h"
#include "chiptools/page/TAB_STRIXEL.h"
#include "chiptools/page/ToolDialogs.h"

int RunSetConfigDialog(TAB_STRIXEL& page) {
    PlaceholderDialog dialog(IDD_SX_SET_CONFIG, &page);
    return dialog.doModal();
}
