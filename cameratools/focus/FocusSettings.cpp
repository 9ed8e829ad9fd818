/*
 * Holds the focusing tool's own settings; each default stands both here and in the reset, so
 * change both.
 */
#include "cameratools/focus/FocusSettings.h"

int g_uvTargetCount = 0;
double g_uvAreaGoal = 0.0;
double g_irShutter = 0.0;
double g_irGain = 0.0;
double g_uvShutter = 0.0;
double g_uvGain = 0.0;

void SetDefaultFocusSettings() {
    g_uvTargetCount = 0;
    g_uvAreaGoal = 0.0;
    g_irShutter = 0.0;
    g_irGain = 0.0;
    g_uvShutter = 0.0;
    g_uvGain = 0.0;
}
