// Dialog 143: the camera image viewer.
#include "res/ResourceIds.h"
#include "res/Templates.h"

namespace res {

// The picture and its status line fill the left side, from 7 to 225; the settings and buttons fill
// a column from 232 to 350. Controls that carry an id start with placeholder text or none.
ui::DialogTemplate imageViewer() {
    using K = ui::ControlKind;
    namespace s = ui::style;
    ui::DialogTemplate t;
    t.id = IDD_IMAGE_VIEWER;
    t.caption = "Camera Image Viewer";
    t.cx = 357;
    t.cy = 192;
    // The font decides how many pixels a dialog unit covers, so it must change together with the
    // picture's rectangle. With base units of 6 by 13 pixels, 218 units give 218 * 6 / 4 = 327
    // pixels across and 158 give 158 * 13 / 8 = 256 down, just enough for a frame.
    t.fontName = "Arial";
    // The picture holds the 326 x 256 pixels of a converted frame at this font's units.
    t.controls = {
        {IDC_IV_PICTURE, K::Picture, "", {7, 7, 218, 158}},
        {IDC_IV_STATUS, K::Static, ":: Waiting for User Input ::", {7, 170, 218, 10}, s::Centered},
        {-1, K::GroupBox, "Camera Settings", {232, 7, 118, 96}},
        {-1, K::Static, "Shutter Speed", {239, 19, 60, 8}},
        {-1, K::Static, "(milliseconds)", {239, 28, 60, 8}},
        {IDC_IV_SHUTTER, K::Edit, "", {302, 21, 41, 12}},
        {-1, K::Static, "Gain (0-15)", {239, 44, 60, 8}},
        {IDC_IV_GAIN, K::Edit, "", {302, 42, 41, 12}},
        {-1, K::Static, "Camera Mode", {239, 62, 60, 8}},
        {IDC_IV_MODE, K::Edit, "", {302, 60, 41, 12}},
        {IDC_IV_SAVE_SETTINGS, K::PushButton, "Save Settings", {239, 81, 104, 14}},
        {-1, K::Static, "IMAGE QUALITY (0-100)", {232, 112, 86, 8}},
        {IDC_IV_QUALITY, K::Edit, "", {320, 110, 30, 12}},
        {IDC_IV_SINGLE, K::PushButton, "Get Single Image", {232, 130, 118, 14}},
        {IDC_IV_CONTINUOUS, K::PushButton, "Get Continuous Images", {232, 148, 118, 14}},
        {IDC_IV_CLOSE, K::PushButton, "Close", {232, 171, 118, 14}},
    };
    return t;
}

}  // namespace res
