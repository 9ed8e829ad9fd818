/*
 * Hands a Close button press to the dialog's own cancel handling.
 */
#include "chiptools/setconfig/CloseButton.h"

void OnCloseButton(ui::Dialog& dialog) {
    dialog.OnCancel();
}
