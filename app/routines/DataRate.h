#pragma once

// Output data rate in Hz of the chip's rate divisor (register 15), as the register map decodes
// it (vsdpDataRateFromDivisor): 1000 / divisor, the slow codes 252-255, 0.0 for what no chip
// reports.
float DataRateFromDivisor(int divisor);
