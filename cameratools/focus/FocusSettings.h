#pragma once
// The lens focusing tool's own settings, beside the shared test settings that hold its visible and
// IR target counts and the IR area goal. Nothing but SetDefaultFocusSettings changes them.

extern int g_uvTargetCount;  // UV procedure's target count: 0
extern double g_uvAreaGoal;  // UV procedure's area goal: 0.0
extern double g_irShutter;   // IR procedure's camera settings: 0.0, 0.0
extern double g_irGain;
extern double g_uvShutter;  // UV procedure's camera settings: 0.0, 0.0
extern double g_uvGain;

// Puts every setting above back to its default.
void SetDefaultFocusSettings();
