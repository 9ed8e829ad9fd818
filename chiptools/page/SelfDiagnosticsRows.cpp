/*
 * Builds one text row for each error-flag register from the view: a fixed name, the verdict and
 * the bits. A register of 0x05 gives "Fail (Bits = 00000101)".
 */
#include "chiptools/page/SelfDiagnosticsRows.h"

namespace {

// In register order: the same index picks the name and the register.
constexpr const char* kRowNames[VSDP_ERROR_FLAG_COUNT] = {
    "  QBIT/TBIT Results 0: ", "  QBIT/TBIT Results 1: ", "  QBIT/TBIT Results 2: ",
    "  QBIT/TBIT Results 3: ", "  System Status:       ", "  Runtime Status:      ",
    "  Comm Status:         ", "  Processing Status:   ",
};

}  // namespace

std::array<std::string, VSDP_ERROR_FLAG_COUNT> SelfDiagnosticsRows(const SxRegisterImage& view) {
    std::array<std::string, VSDP_ERROR_FLAG_COUNT> rows;
    for (int i = 0; i < VSDP_ERROR_FLAG_COUNT; ++i) {
        const uint8_t flags = view[VSDP_REG_ERROR_FLAGS + i];
        std::string row = kRowNames[i];
        row += flags == 0 ? "\tPass (Bits = " : "\tFail (Bits = ";
        for (int bit = 7; bit >= 0; --bit) row += ((flags >> bit) & 1) ? '1' : '0';
        row += ")";
        rows[static_cast<size_t>(i)] = row;
    }
    return rows;
}
