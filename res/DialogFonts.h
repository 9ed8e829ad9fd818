#pragma once
// Fonts that dialogs create for some of their controls, in place of the template's font. The
// dialogs give them to their controls; the layout check measures those controls' texts in them.
#include "ui/draw/Font.h"

namespace res {

// The register settings' status text (dialog 233, static 1068).
inline const ui::Font kSetConfigStatusFont{"Arial", 16, true};
// The boresight utility's step labels (dialog 240): the current step and the other steps.
inline const ui::Font kExtCalCurrentStepFont{"Arial", 16, true};
inline const ui::Font kExtCalOtherStepFont{"Arial", 14, false};
// The lens focusing tool's status line and instructions title (dialog 147).
inline const ui::Font kFocusToolFont{"Arial", 10, false};

// The processor pass-through's command (dialog 237, static 1249): Arial at 15 points, an em of
// 20 pixels, whose ascent and descent make a 23-pixel cell.
inline const ui::Font kPassThruCommandFont{"Arial", 23, false};

}  // namespace res
