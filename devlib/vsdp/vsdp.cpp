#include "devlib/vsdp/vsdp.h"

int vsdpBaudRateIndex(int baud) {
    for (int i = 0; i < VSDP_BAUD_RATE_COUNT; ++i)
        if (VSDP_BAUD_RATES[i].baud == baud) return i;
    return -1;
}

const char* vsdpChipTypeLabel(int value) {
    switch (value) {
        case 0:
            return "0: 2000dps / 8g (default)";
        case 1:
            return "1: 480dps / 8g";
        case 2:
            return "2: 2000dps / 16g";
        case 3:
            return "3: 480dps / 16g";
        default:
            return nullptr;
    }
}
