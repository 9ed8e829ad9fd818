/*
 * Turns a rate divisor into a rate in Hz.
 */
#include "app/routines/datarate.h"

float DataRateFromDivisor(int divisor) {
    // Divisor 4 gives 250; the lower bound keeps 0 out of the division.
    if (divisor >= 1 && divisor <= 250) return 1000.0f / static_cast<float>(divisor);
    switch (divisor) {
        case 252:
            return 1.0f;
        case 253:
            return 0.1f;
        case 254:
            return 0.0334f;
        case 255:
            return 0.0167f;
        default:
            return 0.0f;
    }
}
