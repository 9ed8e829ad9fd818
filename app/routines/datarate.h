#pragma once

// Output data rate in Hz of the chip's rate divisor (register 15): 1000 / divisor for 1-250,
// the slow codes 252-255 for 1, 0.1, 0.0334 and 0.0167 Hz, and 0.0 for 251, anything above 255
// and divisors of 0 or below, which no chip reports.
float DataRateFromDivisor(int divisor);
