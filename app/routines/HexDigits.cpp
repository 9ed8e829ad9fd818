/*
 * Tests and converts one hex character, looking at its low byte only.
 */
#include "app/routines/HexDigits.h"

bool IsHexDigit(int c) {
    const int b = c & 0xFF;
    return (b >= '0' && b <= '9') || (b >= 'A' && b <= 'F') || (b >= 'a' && b <= 'f');
}

int HexDigitValue(int c) {
    const int b = c & 0xFF;
    // 'a' is 97, giving 10.
    if (b >= 'a' && b <= 'z') return b - 87;
    if (b >= 'A' && b <= 'Z') return b - 55;
    if (b >= '0' && b <= '9') return b - 48;
    return 1;
}
