#include "chiptools/page/PlaceholderDialog.h"
#include "chiptools/page/TAB_STRIXEL.h"
#include "chiptools/page/ToolDialogs.h"

int RunExtCalDialog(TAB_STRIXEL& page) {
    PlaceholderDialog dialog(IDD_SX_EXT_CAL, &page);
    return dialog.doModal();
}
