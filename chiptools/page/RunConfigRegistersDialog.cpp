#include "chiptools/page/PlaceholderDialog.h"
#include "chiptools/page/TAB_STRIXEL.h"
#include "chiptools/page/ToolDialogs.h"

int RunConfigRegistersDialog(TAB_STRIXEL& page) {
    PlaceholderDialog dialog(IDD_CONFIG_REGISTERS, &page);
    return dialog.doModal();
}
