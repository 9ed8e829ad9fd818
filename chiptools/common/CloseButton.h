#pragma once
// The "Close" button that several tool dialogs share: it ends the dialog as Cancel does.
#include "ui/Dialog.h"

void OnCloseButton(ui::Dialog& dialog);
