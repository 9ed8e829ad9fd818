/*
 * Holds the command interface's text work: hex text to bytes and back, the appended checksum, and
 * the list of ready-made frames. Typed text takes the checked parser, which refuses anything but
 * whole hex pairs; the checksum takes the unchecked one, so it works on unfinished input as well.
 * The presets turn finished frames into text through the same byte conversion, and their hex can
 * be parsed back without loss.
 */
#include "chiptools/prottest/commandtext.h"

#include "app/routines/framechecksum.h"
#include "app/routines/hexdigits.h"
#include "chiptools/protocol/vsdp.h"
#include "chiptools/protocol/vsdpframes.h"

namespace {

// The high digit counts sixteen times: "1f" gives 16 + 15 = 31.
uint8_t pairValue(char high, char low) {
    return static_cast<uint8_t>((HexDigitValue(high) << 4) + HexDigitValue(low));
}

}  // namespace

CommandTextError ParseCommandText(const std::string& text, std::vector<uint8_t>& bytes) {
    bytes.clear();
    // Tested before any character is looked at, so "0g1" is reported as an odd count and not as a
    // non-hex digit. Empty text passes and gives no bytes.
    if (text.size() % 2 != 0) return CommandTextError::OddDigitCount;
    std::vector<uint8_t> out;
    out.reserve(text.size() / 2);
    for (size_t i = 0; i + 1 < text.size(); i += 2) {
        if (!IsHexDigit(text[i]) || !IsHexDigit(text[i + 1])) return CommandTextError::NotHex;
        out.push_back(pairValue(text[i], text[i + 1]));
    }
    // Handed over only once each pair has passed, so a refusal never leaves part of a command
    // behind.
    bytes = std::move(out);
    return CommandTextError::None;
}

std::vector<uint8_t> HexTextToBytesUnchecked(const std::string& text) {
    std::vector<uint8_t> out;
    out.reserve(text.size() / 2);
    // The bound i + 1 drops a last single digit: "123" gives just the byte 12.
    for (size_t i = 0; i + 1 < text.size(); i += 2) out.push_back(pairValue(text[i], text[i + 1]));
    return out;
}

std::string AppendChecksumText(const std::string& text) {
    const std::vector<uint8_t> bytes = HexTextToBytesUnchecked(text);
    const bool prefixed = text.size() >= 2 && text[0] == '0' && (text[1] == 'x' || text[1] == 'X');
    unsigned sum = 0;
    // The pair "0x" would otherwise be added as if it were a data byte.
    for (size_t i = prefixed ? 1 : 0; i < bytes.size(); ++i) sum += bytes[i];
    // Masking first keeps the negation within int. For "80ff" the sum is 17f, its low byte 7f, and
    // the appended byte 81, which brings the total to 200 hex, a low byte of 0.
    const uint8_t checksum = static_cast<uint8_t>(-static_cast<int>(sum & 0xFF));
    return text + BytesToHexText(&checksum, 1);
}

std::string BytesToHexText(const uint8_t* bytes, int n) {
    static const char digits[] = "0123456789abcdef";
    std::string text;
    if (n <= 0) return text;
    text.reserve(static_cast<size_t>(n) * 2);
    for (int i = 0; i < n; ++i) {
        text.push_back(digits[bytes[i] >> 4]);
        text.push_back(digits[bytes[i] & 0x0F]);
    }
    return text;
}

std::vector<CommandPreset> CommandPresets() {
    // Shows and sends the same text, so a frame with anything to hide must not go through here.
    auto preset = [](const std::string& label, const VsdpFrame& frame) {
        const std::string hex = BytesToHexText(frame.data(), frame.size());
        return CommandPreset{label + ": " + hex, hex};
    };
    std::vector<CommandPreset> presets = {
        preset("PING / STOP STREAMING", vsdpPing(0)),
        preset("START STREAMING", vsdpStartStreaming(0)),
        preset("SET BAUD 115200", vsdpSetRegister(0, VSDP_REG_BAUD_DIVISOR, 8)),
        preset("SET DATA RATE (100Hz)", vsdpSetRegister(0, VSDP_REG_RATE_DIVISOR, 10)),
        preset("SEND TBIT COMMAND", vsdpTbit(0)),
    };
    const uint8_t storeByte = 0;
    presets.push_back(preset("SAVE NVRAM", vsdpWriteNvram(0, VSDP_NVRAM_STORE_ADDRESS, 1, &storeByte)));

    const VsdpFrame save = vsdpCalBlock(0, 0xFF, nullptr, VSDP_CAL_OP_SAVE);
    std::string shown = BytesToHexText(save.data(), save.size());
    // Bytes 3-5 are the access code; the checksum (byte 14) would give away their sum.
    shown.replace(3 * 2, VSDP_GUARD_CODE_SIZE * 2, std::string(VSDP_GUARD_CODE_SIZE * 2, '*'));
    // Character 28 is still the start of byte 14, because the stars above replace the code one for
    // one.
    shown.replace(14 * 2, 2, "**");
    // Converts the frame a second time, as the masked text could no longer be parsed into it.
    presets.push_back({"SAVE CALIBRATION: " + shown, BytesToHexText(save.data(), save.size())});
    return presets;
}
