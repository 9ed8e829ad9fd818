/*
 * Finds a baud rate's table position by exact match; 115200 gives 1.
 */
#include "devlib/vsdp/vsdp.h"

int vsdpBaudRateIndex(int baud) {
    for (int i = 0; i < VSDP_BAUD_RATE_COUNT; ++i)
        if (VSDP_BAUD_RATES[i].baud == baud) return i;
    return -1;
}
