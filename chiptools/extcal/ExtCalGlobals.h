#pragma once
// The boresight results that outlive the calibration dialog.
#include "chiptools/extcal/BoresightAnalysis.h"

// The user boresight matrix shown and written (Cbn), row by row.
extern Axes3 g_sxBoresightMatrix;
// Row 1 the measured Y rotation axis, row 2 the measured Z rotation axis, row 0 their cross
// product.
extern Axes3 g_sxMeasuredAxes;
