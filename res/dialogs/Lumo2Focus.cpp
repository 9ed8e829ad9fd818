// Dialog 147: the lens focusing tool.
#include "res/ResourceIds.h"
#include "res/Templates.h"

namespace res {

// Readings and buttons stand in a column from 54 to 194, the instructions in one from 201 to 351.
// The strip left of 54 stays empty for the painted bar, so a new control must not start there. The
// readings have ids of their own and begin with placeholder text, while the numbered instructions
// are fixed and share -1.
ui::DialogTemplate lumo2Focus() {
    using K = ui::ControlKind;
    namespace s = ui::style;
    ui::DialogTemplate t;
    t.id = IDD_LUMO2_FOCUS;
    t.caption = "Lumerret2 Focusing Tool";
    // The instruction column ends at 201 + 150 = 351, which leaves a margin of 7.
    t.cx = 358;
    // The dialog paints its bar down to pixel 429 at the left, where no control lies.
    t.cy = 270;
    // The painted bar is measured in pixels but the controls in units of this font, so a change of
    // font shifts one against the other.
    t.fontName = "Arial";
    // Positions are fixed, so a longer instruction needs a taller rectangle and the ones below
    // moved down: the first ends at 21 + 40 = 61 and the second starts 4 units later, at 65. Split
    // texts are joined by the compiler with nothing between them, hence the space that ends each
    // piece but the last. Group on the first radio button makes the three focus types one
    // exclusive set. LAUNCH VIEWER, not DONE, is the default button.
    t.controls = {
        {IDC_FT_TARGETS_IN_GRID, K::Static, "TOTAL TARGETS IN GRID: 0", {54, 7, 140, 10}},
        {IDC_FT_AREA_GOAL, K::Static, "MINIMUM TARGET AREA: 0", {54, 19, 140, 10}},
        {IDC_FT_TARGET_COUNT, K::Static, "0", {54, 35, 140, 10}},
        {IDC_FT_MAX_TARGET_COUNT, K::Static, "0", {54, 47, 140, 10}},
        {IDC_FT_AVG_AREA, K::Static, "AVG AREA: 0", {54, 63, 140, 10}},
        {IDC_FT_MIN_AVG_AREA, K::Static, "AVG AREA MAX: 0", {54, 75, 140, 10}},
        {IDC_FT_EXPOSURE_TYPE, K::Static, "EXPOSURE TYPE:", {54, 91, 140, 10}},
        {IDC_FT_SHUTTER, K::Static, "SHUTTER SPEED:", {54, 103, 140, 10}},
        {IDC_FT_GAIN, K::Static, "GAIN:", {54, 115, 140, 10}},
        {-1, K::GroupBox, "Focus Type", {54, 131, 140, 54}},
        {IDC_FT_VISIBLE, K::RadioButton, "VISIBLE PROCEDURE", {61, 143, 126, 10}, s::Group},
        {IDC_FT_IR, K::RadioButton, "IR PROCEDURE", {61, 156, 126, 10}},
        {IDC_FT_UV, K::RadioButton, "UV PROCEDURE", {61, 169, 126, 10}},
        {IDC_FT_LAUNCH_VIEWER, K::PushButton, "LAUNCH VIEWER", {54, 193, 140, 14}, s::DefaultButton},
        {IDC_FT_DONE, K::PushButton, "DONE", {54, 211, 140, 14}},
        {IDC_FT_INSTRUCTIONS_TITLE, K::Static, "FOCUSING INSTRUCTIONS", {201, 7, 150, 10}, s::Centered},
        {-1,
         K::Static,
         "1.  If no blue or red bars appear on the display to the left, use the image viewer to perform a "
         "rough visible focus.  If image appears clear, then rough focusing is complete.",
         {201, 21, 150, 40}},
        {-1,
         K::Static,
         "2.  Restart the focusing tool and turn the lens until a blue bar appears and enters the green "
         "region.",
         {201, 65, 150, 24}},
        {-1,
         K::Static,
         "3.  Turn the lense until bar \"peaks\" as deeply into the green region as possible.  Turn the "
         "lense beyond this point until the blue bar moves back in the opposite direction.",
         {201, 93, 150, 40}},
        {-1,
         K::Static,
         "4.  Turn the lens back and forth in small increments until the lense is focused as deeply into "
         "the green as possible.",
         {201, 137, 150, 24}},
        {-1,
         K::Static,
         "5.  Secure collet using manufacturing procedure and verify that the lense is still in focus.",
         {201, 165, 150, 24}},
        {-1,
         K::Static,
         "Note:  The red line indicates the \"best\" measurement of the session and can serve as a useful "
         "target during the \"fine\" focusing.",
         {201, 193, 150, 32}},
        {IDC_FT_STATUS, K::Static, "FOCUS CAMERA NOW", {54, 240, 297, 12}, s::Centered},
    };
    return t;
}

}  // namespace res
