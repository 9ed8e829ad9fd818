// Dialog 183: microphone functionality.
#include "res/ResourceIds.h"
#include "res/Templates.h"

namespace res {

// Builds the microphone test form: instructions, an empty-captioned frame, four rows of label and
// result text, and two buttons. The assignment to controls replaces the whole list, so the rows
// and buttons, which are pushed one at a time, must come after it.
ui::DialogTemplate micLife() {
    using K = ui::ControlKind;
    namespace s = ui::style;
    ui::DialogTemplate t;
    t.id = IDD_MIC_LIFE;
    t.caption = "Microphone Functionality";
    t.cx = 186;
    t.cy = 146;
    t.controls = {
        {-1, K::Static, "[ INSTRUCTIONS ]", {7, 7, 172, 8}},
        {-1,
         K::Static,
         "Repeatedly snap fingers or clap hands near the tracker microphones themselves.  If the "
         "micropones are working, they will eventually pick up the noise and report back to the "
         "application.",
         {7, 17, 172, 40}},
        {-1, K::GroupBox, "", {7, 58, 172, 58}},
    };
    const char* labels[4] = {"Microphone #1:", "Microphone #2:", "Microphone #3:", "Microphone #4:"};
    // Rows are 11 units apart: i = 3 gives y = 101 and id 1122, and ends at 109, inside the frame
    // that ends at 116. The result ids must stay consecutive from IDC_MIC_TEXT1.
    for (int i = 0; i < 4; ++i) {
        t.controls.push_back({-1, K::Static, labels[i], {14, 68 + 11 * i, 60, 8}});
        t.controls.push_back({IDC_MIC_TEXT1 + i, K::Static, "Not Utilized", {80, 68 + 11 * i, 92, 8}});
    }
    t.controls.push_back({IDC_MIC_DONE, K::PushButton, "DONE", {14, 125, 60, 14}, s::DefaultButton});
    t.controls.push_back({IDC_MIC_RESTART, K::PushButton, "RESTART TEST", {112, 125, 67, 14}});
    return t;
}

}  // namespace res
