/*
 * Converts between hex text and bytes, two characters a byte in both directions. The checked and
 * the unchecked parser share one pair conversion and differ only in what they refuse. The checksum
 * is worked out on the bytes but appended to the text as typed, so a prefix or stray last digit
 * stays where it was.
 */
#include "chiptools/prottest/CommandText.h"

#include "app/routines/HexDigits.h"

namespace {

uint8_t pairValue(char high, char low) {
    return static_cast<uint8_t>((HexDigitValue(high) << 4) + HexDigitValue(low));
}

}  // namespace

CommandTextError ParseCommandText(const std::string& text, std::vector<uint8_t>& bytes) {
    bytes.clear();
    if (text.size() % 2 != 0) return CommandTextError::OddDigitCount;
    // Filled apart from the caller's vector, so a bad pair halfway through leaves that one empty.
    std::vector<uint8_t> out;
    out.reserve(text.size() / 2);
    for (size_t i = 0; i + 1 < text.size(); i += 2) {
        if (!IsHexDigit(text[i]) || !IsHexDigit(text[i + 1])) return CommandTextError::NotHex;
        out.push_back(pairValue(text[i], text[i + 1]));
    }
    bytes = std::move(out);
    return CommandTextError::None;
}

std::vector<uint8_t> HexTextToBytesUnchecked(const std::string& text) {
    std::vector<uint8_t> out;
    out.reserve(text.size() / 2);
    for (size_t i = 0; i + 1 < text.size(); i += 2) out.push_back(pairValue(text[i], text[i + 1]));
    return out;
}

std::string AppendChecksumText(const std::string& text) {
    const std::vector<uint8_t> bytes = HexTextToBytesUnchecked(text);
    const bool prefixed = text.size() >= 2 && text[0] == '0' && (text[1] == 'x' || text[1] == 'X');
    unsigned sum = 0;
    for (size_t i = prefixed ? 1 : 0; i < bytes.size(); ++i) sum += bytes[i];
    // For "0x0102" the prefix pair is skipped, 01 + 02 gives 3, and -3 cut to a byte is fd, so the
    // result is "0x0102fd". A sum of 0 appends "00".
    const uint8_t checksum = static_cast<uint8_t>(-static_cast<int>(sum & 0xFF));
    return text + BytesToHexText(&checksum, 1);
}

std::string BytesToHexText(const uint8_t* bytes, int n) {
    static const char digits[] = "0123456789abcdef";
    std::string text;
    // Covers an empty frame, and keeps a negative count out of the size_t cast below.
    if (n <= 0) return text;
    text.reserve(static_cast<size_t>(n) * 2);
    for (int i = 0; i < n; ++i) {
        text.push_back(digits[bytes[i] >> 4]);
        text.push_back(digits[bytes[i] & 0x0F]);
    }
    return text;
}
