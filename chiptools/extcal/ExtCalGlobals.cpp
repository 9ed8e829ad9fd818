/*
 * Holds the calibration's two matrices, all zeros until the dialog fills them.
 */
#include "chiptools/extcal/ExtCalGlobals.h"

Axes3 g_sxBoresightMatrix = {};
Axes3 g_sxMeasuredAxes = {};
