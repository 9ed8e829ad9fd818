/*
 * Turns the register view into numbered status lines, using nothing but the view and the port
 * number passed in. Registers wider than a byte are joined low byte first, small functions turn
 * single values into text, and ConnectionReportLines puts these texts at their line numbers. The
 * bytes are taken as they are, so the caller must have filled the view first.
 */
#include "chiptools/page/ConnectionReport.h"

#include <cstdio>

#include "app/routines/DataRate.h"

namespace {

// The buffer cuts longer text at 127 characters. The arguments must match the conversions in fmt,
// as nothing checks them here.
std::string format(const char* fmt, auto... args) {
    char buffer[128];
    std::snprintf(buffer, sizeof buffer, fmt, args...);
    return buffer;
}

int u16(const SxRegisterImage& v, int r) {
    return v[r] | (v[r + 1] << 8);
}
// Bytes 0x0D, 0x76, 0x01 give 0x01760D, which is 95757. The caller keeps r + 2 inside the image.
int u24(const SxRegisterImage& v, int r) {
    return v[r] | (v[r + 1] << 8) | (v[r + 2] << 16);
}

constexpr const char* kDivisorZero = "Error: Divisor is 0!";

}  // namespace

char ReportChar(uint8_t byte) {
    return byte >= 0x20 && byte < 0x7F ? static_cast<char>(byte) : '?';
}

std::string SerialNumberText(const SxRegisterImage& v) {
    const int serial = u24(v, VSDP_REG_SERIAL_NUMBER);
    const uint8_t first = v[VSDP_REG_MFG_ID];
    const uint8_t second = v[VSDP_REG_MFG_ID + 1];
    // Both maker bytes must be 0 for the seven-digit form. If only one is 0, the letter form is
    // used and that byte shows as '?'.
    if (first == 0 && second == 0) return format("%07d", serial);
    // With maker letters the number keeps six digits and the letters follow.
    return format("%06d", serial).substr(0, 6) + ReportChar(first) + ReportChar(second);
}

// Version and build put their high byte first, so a version register of 0x0201 reads "2.1"; the
// calibration revision is one 16-bit number.
std::string FirmwareRevisionText(const SxRegisterImage& v) {
    return format("%d.%d.%d.%d.%d", v[VSDP_REG_FIRMWARE_VERSION + 1], v[VSDP_REG_FIRMWARE_VERSION],
                  v[VSDP_REG_FIRMWARE_BUILD + 1], v[VSDP_REG_FIRMWARE_BUILD], u16(v, VSDP_REG_CAL_REVISION));
}

std::string CalDateText(const SxRegisterImage& v) {
    // Stored as the decimal number MMDDYYY, YYY being the year less 2000.
    std::string date = std::to_string(u24(v, VSDP_REG_CAL_DATE));
    // Must be tested before the padding below, which would turn "0" into "00".
    if (date == "0") return "";
    // As a number the date loses the zero of months 1 to 9: 705015 becomes "0705015", then
    // "07/05015", then "07/05/2015". The second slash goes in at 5 because the first has already
    // moved the text by one.
    if (date.size() < 7) date.insert(0, "0");
    if (date.size() >= 2) date.insert(2, "/");
    if (date.size() >= 5) date.insert(5, "/2");
    return date;
}

std::string DataRateText(const SxRegisterImage& v) {
    const int divisor = v[VSDP_REG_RATE_DIVISOR];
    if (divisor == 0) return kDivisorZero;
    const float rate = DataRateFromDivisor(divisor);
    // The integer form below would show a rate under 1 Hz as 0 and cut the fraction of divisor 3,
    // so these two cases get four decimals.
    if (rate < 1.0f || divisor == 3) return format("%0.4f Hz", static_cast<double>(rate));
    return format("%d Hz", static_cast<int>(rate));
}

// The reading is a signed 12-bit count in the top half of the 24 bits, 0.05 degrees per count:
// 0x1F4 is 500, so 25.0. From 0x800 up the count is negative: 0xFEC is 4076 - 4096 = -20, so -1.0.
std::string TemperatureText(const SxRegisterImage& v) {
    int count = (u24(v, VSDP_REG_TEMPERATURE) >> 12) & 0xFFF;
    if (count & 0x800) count -= 0x1000;
    return format("%1.1f Celsius", count * 0.05);
}

// The high byte is the major number, so a plain compare orders versions correctly; the limit
// itself still counts as obsolete.
bool IsObsoleteFirmware(const SxRegisterImage& v) {
    return u16(v, VSDP_REG_FIRMWARE_VERSION) <= VSDP_OBSOLETE_FIRMWARE_VERSION;
}

std::vector<ReportLine> ConnectionReportLines(const SxRegisterImage& v, int portNumber) {
    std::vector<ReportLine> lines = {
        {0, "Connection: \tSuccess"},
        {1, "Device Type: \tStrixel"},
        {3, "Serial Number: \t" + SerialNumberText(v)},
        {4, "Firmware Rev: \t" + FirmwareRevisionText(v)},
        {5, format("Hardware Info: \t%d.%c.%d", v[VSDP_REG_CHIP_TYPE], ReportChar(v[VSDP_REG_HW_REVISION]),
                   v[VSDP_REG_HW_NUMBER])},
    };
    const std::string date = CalDateText(v);
    lines.push_back({6, "Cal Date: \t" + (date.empty() ? std::string("Not Set") : date)});
    lines.push_back({8, format("Port Number: \t%d", portNumber)});
    // A divisor of 0, as in an image that was never read, gets the error text instead of a
    // division by zero.
    const int baudDivisor = v[VSDP_REG_BAUD_DIVISOR];
    lines.push_back({9, baudDivisor == 0 ? std::string("Baud Rate: \t") + kDivisorZero
                                         : format("Baud Rate: \t%d", VSDP_BAUD_BASE / baudDivisor)});
    lines.push_back({11, format("Packet Type: \t%d", v[VSDP_REG_PACKET_TYPE])});
    lines.push_back({12, "Data Rate: \t" + DataRateText(v)});
    const uint8_t flags = v[VSDP_REG_ENABLE_FLAGS];
    lines.push_back({13, (flags & VSDP_ENABLE_EXTERNAL_SYNC) ? "Sync Enabled: \tYes" : "Sync Enabled: \tNo"});
    lines.push_back({14, "Temperature: \t" + TemperatureText(v)});
    lines.push_back(
        {15, (flags & VSDP_ENABLE_BORESIGHT) ? "Extrinsic Cal: \tPresent" : "Extrinsic Cal: \tNot Present"});
    if (IsObsoleteFirmware(v)) {
        lines.push_back({19, "WARNING: Obsolete firmware detected!"});
        lines.push_back({20, "Please upgrate the Strixel firmware for interface compatibility.."});
    }
    return lines;
}
