/*
 * Formats register values and packet fields as display text. The functions keep no state and don't
 * call one another; the caller passes the finished parts to ViewerTitle(). The register image must
 * reach at least to register 14, since registers are read by index without a length.
 */
#include "chiptools/viewer/ViewerTexts.h"

#include <cctype>
#include <cstdio>

#include "devlib/vsdp/vsdpregisters.h"

namespace sxview {

std::string SerialNumberText(const uint8_t* regs) {
    char text[64];
    const int serial = vsdpSerialNumber(regs);
    if (regs[12] != 0 || regs[13] != 0) {
        char digits[16];
        // Zero padding guarantees six digits to copy: serial 1234 with letters A and B gives
        // "001234AB".
        std::snprintf(digits, sizeof digits, "%06d", serial);
        // Built as a C string: a zero letter ends the text there.
        std::snprintf(text, sizeof text, "%c%c%c%c%c%c%c%c", digits[0], digits[1], digits[2], digits[3],
                      digits[4], digits[5], regs[12], regs[13]);
    } else {
        std::snprintf(text, sizeof text, "%d", serial);
    }
    return text;
}

std::string PathSafeName(const std::string& text) {
    std::string safe;
    // The unsigned char keeps bytes from 0x80 up from reaching isalnum as negative values, and the
    // range test drops letters a locale might add. "12/A" becomes "12_A".
    for (unsigned char c : text) safe += std::isalnum(c) && c < 0x80 ? static_cast<char>(c) : '_';
    return safe.empty() ? "_" : safe;
}

std::string BaudText(const uint8_t* regs) {
    // Divisor 0 is answered here and never reaches vsdpBaudFromDivisor().
    if (regs[14] == 0) return "0!";
    return std::to_string(vsdpBaudFromDivisor(regs[14]));
}

bool DataRateFromRegister(int divisor, float& rate, std::string& text) {
    char buffer[32];
    if (divisor >= 1 && divisor <= 250) {
        // The division is between integers, so the fraction is dropped before the conversion:
        // divisor 3 gives "333.0", divisor 250 gives "4.0".
        rate = static_cast<float>(1000 / divisor);
        std::snprintf(buffer, sizeof buffer, "%0.1f", rate);
    } else if (divisor == 252 || divisor == 253) {
        rate = divisor == 252 ? 1.0f : 0.1f;
        std::snprintf(buffer, sizeof buffer, "%0.1f", rate);
    } else if (divisor == 254 || divisor == 255) {
        rate = divisor == 254 ? 0.0334f : 0.0167f;
        // Four decimals are needed here, as "%0.1f" would show 0.0334 as "0.0".
        std::snprintf(buffer, sizeof buffer, "%0.4f", rate);
    } else {
        // Leaves before text is assigned, and no branch has touched rate.
        return false;
    }
    text = buffer;
    return true;
}

std::string ViewerTitle(const std::string& serial, const std::string& baud, const std::string& type,
                        const std::string& rate) {
    return "STRIXEL DATA VIEWER - S/N: " + serial + " | Baud Rate: " + baud + " | Packet Type: " + type +
           " | Data Rate: " + rate + " Hz";
}

std::string PacketBytesText(const uint8_t* bytes, int count) {
    std::string text;
    char one[8];
    for (int i = 0; i < count; ++i) {
        // No padding: the bytes 0x05 and 0xA0 give "5 a0 ".
        std::snprintf(one, sizeof one, "%x ", bytes[i]);
        text += one;
    }
    return text;
}

std::string PacketIdText(int id, bool signMark, int flagCount) {
    char text[64];
    std::snprintf(text, sizeof text, "P-ID: %d | %s | F-Bit: %d", id, signMark ? "(-)" : "(+)", flagCount);
    return text;
}

}  // namespace sxview
