/*
 * Hands the divisor to the register map's decoder and returns its rate unchanged.
 */
#include "app/routines/DataRate.h"

#include "devlib/vsdp/vsdpregisters.h"

float DataRateFromDivisor(int divisor) {
    return vsdpDataRateFromDivisor(divisor);
}
