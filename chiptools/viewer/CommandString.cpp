/*
 * Turns typed hexadecimal digits into bytes in the caller's buffer, setting the count last.
 */
#include "chiptools/viewer/CommandString.h"

#include <algorithm>

#include "app/routines/HexDigits.h"

namespace sxview {

void ParseCommandString(const std::string& text, CommandBytes& out) {
    if (text.size() % 2 != 0) return;
    const int pairs = static_cast<int>(std::min<size_t>(text.size() / 2, CommandBytes::kCapacity));
    for (int i = 0; i < pairs; ++i) {
        const unsigned char hi = static_cast<unsigned char>(text[2 * i]);
        const unsigned char lo = static_cast<unsigned char>(text[2 * i + 1]);
        if (!IsHexDigit(hi) || !IsHexDigit(lo)) return;
        // "A5" gives 10 shifted left by four, 160, combined with 5: 165.
        out.bytes[i] = static_cast<uint8_t>((HexDigitValue(hi) << 4) | HexDigitValue(lo));
    }
    out.count = pairs;
}

}  // namespace sxview
