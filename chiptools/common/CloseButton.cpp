/*
 * Passes a shared Close button on to the dialog's own OnCancel.
 */
#include "chiptools/common/CloseButton.h"

void OnCloseButton(ui::Dialog& dialog) {
    dialog.OnCancel();
}
