/*
 * Supplies both register settings in write order; only the second's test value varies.
 */
#include "cameratools/page/TestPattern.h"

std::array<TestPatternRegister, 2> TestPatternRegisters(std::uint16_t patternValue) {
    return {{
        {0x07, "output ctrl", 0x0042, 0x0002},
        {0x32, "Data", patternValue, 0x0000},
    }};
}
