#include "chiptools/page/PlaceholderDialog.h"
#include "chiptools/page/TAB_STRIXEL.h"
#include "chiptools/page/ToolDialogs.h"

int RunProtTestDialog(TAB_STRIXEL& page) {
    PlaceholderDialog dialog(IDD_SX_PROT_TEST, &page);
    return dialog.doModal();
}
