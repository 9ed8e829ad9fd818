#include "chiptools/page/PlaceholderDialog.h"
#include "chiptools/page/TAB_STRIXEL.h"
#include "chiptools/page/ToolDialogs.h"

int RunSerialViewerDialog(TAB_STRIXEL& page) {
    PlaceholderDialog dialog(IDD_SERIAL_VIEWER, &page);
    return dialog.doModal();
}
