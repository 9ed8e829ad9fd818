// Dialog 139: the image noise tests' settings.
#include "res/ResourceIds.h"
#include "res/Templates.h"

namespace res {

// The settings stand in three columns: labels from 14, edits from 88 and wanted values from 134.
// The bracketed values are plain text that nothing in the template ties to the edits. Of the radio
// buttons only the first carries Group, which makes the three one exclusive set; another choice
// belongs after it, without that style.
ui::DialogTemplate imageNoiseTests() {
    using K = ui::ControlKind;
    namespace s = ui::style;
    ui::DialogTemplate t;
    t.id = IDD_IMAGE_NOISE_TESTS;
    t.caption = "Image Noise Tests";
    // The three buttons set the width: the last ends at 130 + 56 = 186, which leaves the margin of
    // 7 that the group boxes keep too. Below them, 196 + 14 = 210 leaves 7 of 217.
    t.cx = 193;
    t.cy = 217;
    // Dialog units scale with the font, so another font here would resize every rectangle below.
    t.fontName = "Arial";
    // Each setting: its label, its edit and the value a valid test wants beside it.
    t.controls = {
        {-1, K::GroupBox, "Camera Setup", {7, 7, 179, 112}},
        {-1, K::Static, "Shutter Speed", {14, 20, 70, 8}},
        {-1, K::Static, "(milliseconds)", {14, 29, 70, 8}},
        {IDC_NT_SHUTTER, K::Edit, "", {88, 21, 40, 12}},
        {-1, K::Static, "[ 02 ]", {134, 23, 45, 8}},
        {-1, K::Static, "Gain (0-15)", {14, 43, 70, 8}},
        {IDC_NT_GAIN, K::Edit, "", {88, 41, 40, 12}},
        {-1, K::Static, "[ 14 ]", {134, 43, 45, 8}},
        {-1, K::Static, "Camera Mode", {14, 61, 70, 8}},
        {IDC_NT_MODE, K::Edit, "", {88, 59, 40, 12}},
        {-1, K::Static, "[ 10 ]", {134, 61, 45, 8}},
        {-1, K::Static, "Subsample Rate", {14, 76, 70, 8}},
        {-1, K::Static, "( 1 = none )", {14, 85, 70, 8}},
        {IDC_NT_SUBSAMPLE, K::Edit, "", {88, 77, 40, 12}},
        {-1, K::Static, "[ 03 ]", {134, 79, 45, 8}},
        {IDC_NT_SAVE_TO_CAMERA, K::CheckBox, "Save Settings to Camera on Run", {14, 102, 165, 10}},
        {-1, K::Static, "[ MATCH VALUES ABOVE FOR VALID TEST ]", {7, 124, 179, 8}, s::Centered},
        {-1, K::GroupBox, "Images", {7, 137, 179, 50}},
        {IDC_NT_TAKE_SINGLE, K::RadioButton, "  Take Single Image", {14, 148, 165, 10}, s::Group},
        {IDC_NT_COMPARE_TWO, K::RadioButton, "  Compare Two Images", {14, 160, 165, 10}},
        {IDC_NT_COMPARE_THREE, K::RadioButton, "  Compare Three Images", {14, 172, 165, 10}},
        {IDC_NT_RUN_TESTS, K::PushButton, "Run Tests", {7, 196, 56, 14}, s::DefaultButton},
        {IDC_NT_SAVE_CONFIG, K::PushButton, "Save Config", {68, 196, 56, 14}},
        {IDC_NT_CANCEL, K::PushButton, "Cancel", {130, 196, 56, 14}},
    };
    return t;
}

}  // namespace res
