#pragma once
// What the templates of the tracker test dialogs and of the utilities page do not say: the texts
// they show later, the fonts they give their controls and the areas they paint.
#include <string>

#include "res/DialogFonts.h"
#include "res/ResourceIds.h"
#include "tests/res/LayoutCheck.h"

namespace layout {

inline void addTrackerTestFacts(DialogFacts& facts) {
    auto& t = facts.runtimeTexts;
    for (const char* s :
         {"[ INITIALIZING TESTS ]", "[ PROCESS RUNNING ]", "[TESTS PASSED]", "[ CLOSING TOOL ]"})
        t.push_back({IDD_INERTIAL_RESPONSE, IDC_IR_STATUS, s});
    facts.paintedAreas.push_back({IDD_INERTIAL_RESPONSE, "bar area", 59, 103, 316, 411});
    facts.paintedAreas.push_back({IDD_JOYSTICK, "cross-hair", 21, 12, 165, 165, IDC_JS_FRAME});
    for (int channel = 0; channel < 4; ++channel)
        t.push_back(
            {IDD_EXT_BUTTON_BOARD, IDC_BB_ANALOG0 + channel, "Analog " + std::to_string(channel) + ": 255"});
    for (int mic = 0; mic < 4; ++mic)
        for (const char* s : {"No Response Yet", "N/A", "OK"})
            t.push_back({IDD_MIC_LIFE, IDC_MIC_TEXT1 + mic, s});
    // Times in microseconds and failure counts, at their widest.
    for (int row = 0; row < 5; ++row)
        for (int first : {IDC_LT_IMU_FIRST, IDC_LT_CAMERA_FIRST})
            for (const char* s : {"N/A", "2147483647"}) t.push_back({IDD_LATENCY, first + row, s});
    for (const char* s : {"[ Latency OK ]", "[ Latency HIGH ]"}) t.push_back({IDD_LATENCY, IDC_LT_STATUS, s});
}

inline void addUtilitiesFacts(DialogFacts& facts) {
    auto& t = facts.runtimeTexts;
    t.push_back({IDD_PASS_THRU, IDC_PTH_COMMAND, "MPortAccess8\r\n"});
    facts.controlFonts.push_back({IDD_PASS_THRU, IDC_PTH_COMMAND, res::kPassThruCommandFont});
    t.push_back({IDD_PASS_THRU, IDC_PTH_PC_PORT, "32"});
    t.push_back({IDD_PASS_THRU, IDC_PTH_PC_BAUD, "115200"});
    t.push_back({IDD_PASS_THRU, IDC_PTH_PROCESSOR_PORT, "8"});
}

}  // namespace layout
