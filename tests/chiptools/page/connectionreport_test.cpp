// The connection report's lines, worked out from register images.
#include "chiptools/page/ConnectionReport.h"

#include <gtest/gtest.h>

#include <map>

#include "chiptools/page/SelfDiagnosticsRows.h"

namespace {

using Regs = std::map<int, uint8_t>;

// Builds an image in which a case need only name the registers it is about: firmware 1.52, baud
// divisor 8 and rate divisor 10 keep the other lines clear of the obsolete and zero-divisor texts.
SxRegisterImage image(const Regs& regs) {
    SxRegisterImage v{};
    v[VSDP_REG_DEVICE_TYPE] = VSDP_DEVICE_TYPE_CHIP;
    v[VSDP_REG_FIRMWARE_VERSION] = 52;
    v[VSDP_REG_FIRMWARE_VERSION + 1] = 1;
    v[VSDP_REG_BAUD_DIVISOR] = 8;
    v[VSDP_REG_RATE_DIVISOR] = 10;
    // The overrides come last so that a case can replace a default, as the divisor 0 cases do. The
    // key is used directly as an index, so it must lie inside the image.
    for (const auto& [r, value] : regs) v[static_cast<size_t>(r)] = value;
    return v;
}

std::string lineOf(const SxRegisterImage& v, int n) {
    for (const auto& l : ConnectionReportLines(v, 3))
        if (l.line == n) return l.text;
    return "";
}

struct LineCase {
    const char* name;
    Regs regs;
    int line;
    std::string text;
};

// Serial bytes are least significant first: 0D 76 01 is 0x01760D = 95757, shown with seven digits
// alone or six digits before the letters. 0xFFFFFF = 16777215 has eight digits, and only the first
// six, 167772, stay in front of the letters. The date is a decimal number too: 77 DC 10 is
// 1105015, read as 11, 05 and 015, while 705015 first gains a leading zero.
TEST(ConnectionReport, Lines) {
    // Baud rate is 921600 over the divisor, so 4 gives 230400. Temperature is a signed 12-bit
    // field in steps of 0.05: 0x1F4 = 500 gives 25.0 and 0xFEC = -20 gives -1.0. Firmware version
    // 45 draws the warning and 46 does not.
    const LineCase cases[] = {
        {"serial without letters", {{4, 0x0D}, {5, 0x76}, {6, 0x01}}, 3, "Serial Number: \t0095757"},
        {"serial with letters",
         {{4, 0x0D}, {5, 0x76}, {6, 0x01}, {12, 'X'}, {13, 'Y'}},
         3,
         "Serial Number: \t095757XY"},
        {"only the second letter",
         {{4, 0x0D}, {5, 0x76}, {6, 0x01}, {13, 'Y'}},
         3,
         "Serial Number: \t095757?Y"},
        {"control byte as a letter", {{4, 1}, {12, '\n'}, {13, 0x80}}, 3, "Serial Number: \t000001??"},
        {"eight-digit serial keeps six",
         {{4, 0xFF}, {5, 0xFF}, {6, 0xFF}, {12, 'A'}, {13, 'B'}},
         3,
         "Serial Number: \t167772AB"},
        {"firmware revision",
         {{1, 52}, {2, 1}, {132, 7}, {133, 3}, {90, 0x03}, {91, 0x01}},
         4,
         "Firmware Rev: \t1.52.3.7.259"},
        {"obsolete firmware revision", {{1, 45}, {2, 0}}, 4, "Firmware Rev: \t0.45.0.0.0"},
        {"hardware info", {{7, 2}, {92, 'C'}, {93, 17}}, 5, "Hardware Info: \t2.C.17"},
        {"hardware letter 0", {{7, 0}, {92, 0}, {93, 1}}, 5, "Hardware Info: \t0.?.1"},
        {"cal date seven digits", {{86, 0x77}, {87, 0xDC}, {88, 0x10}}, 6, "Cal Date: \t11/05/2015"},
        {"cal date six digits", {{86, 0xF7}, {87, 0xC1}, {88, 0x0A}}, 6, "Cal Date: \t07/05/2015"},
        {"cal date not set", {}, 6, "Cal Date: \tNot Set"},
        {"cal date one digit", {{86, 5}}, 6, "Cal Date: \t05/"},
        {"port number", {}, 8, "Port Number: \t3"},
        {"baud rate", {{14, 4}}, 9, "Baud Rate: \t230400"},
        {"baud divisor 0", {{14, 0}}, 9, "Baud Rate: \tError: Divisor is 0!"},
        {"packet type", {{16, 9}}, 11, "Packet Type: \t9"},
        {"data rate 3", {{15, 3}}, 12, "Data Rate: \t333.3333 Hz"},
        {"data rate 10", {{15, 10}}, 12, "Data Rate: \t100 Hz"},
        {"data rate 252", {{15, 252}}, 12, "Data Rate: \t1 Hz"},
        {"data rate 253", {{15, 253}}, 12, "Data Rate: \t0.1000 Hz"},
        {"data rate 7 cut", {{15, 7}}, 12, "Data Rate: \t142 Hz"},
        {"rate divisor 0", {{15, 0}}, 12, "Data Rate: \tError: Divisor is 0!"},
        {"sync on", {{17, 0x02}}, 13, "Sync Enabled: \tYes"},
        {"sync off", {{17, 0x05}}, 13, "Sync Enabled: \tNo"},
        {"temperature 25.0", {{26, 0x40}, {27, 0x1F}}, 14, "Temperature: \t25.0 Celsius"},
        {"temperature -1.0", {{26, 0xC0}, {27, 0xFE}}, 14, "Temperature: \t-1.0 Celsius"},
        {"extrinsic cal", {{17, 0x04}}, 15, "Extrinsic Cal: \tPresent"},
        {"no extrinsic cal", {{17, 0x03}}, 15, "Extrinsic Cal: \tNot Present"},
        {"obsolete warning", {{1, 45}, {2, 0}}, 19, "WARNING: Obsolete firmware detected!"},
        {"obsolete advice",
         {{1, 45}, {2, 0}},
         20,
         "Please upgrate the Strixel firmware for interface compatibility.."},
        {"version 46 is current", {{1, 46}, {2, 0}}, 19, ""},
        {"fixed first line", {}, 0, "Connection: \tSuccess"},
        {"fixed second line", {}, 1, "Device Type: \tStrixel"},
        {"unused line", {}, 2, ""},
    };
    for (const auto& c : cases) EXPECT_EQ(lineOf(image(c.regs), c.line), c.text) << c.name;
}

// A non-zero status byte reads Fail and a zero byte reads Pass; register 40 feeds row 4 and
// register 43 row 7.
TEST(SelfDiagnosticsRows, PassFailAndBitsMostSignificantFirst) {
    SxRegisterImage v{};
    // Neither value is a palindrome in binary, so a reversed bit order would show: 0x05 would come
    // out as 10100000.
    v[40] = 0x05;
    v[43] = 0x80;
    const auto rows = SelfDiagnosticsRows(v);
    EXPECT_EQ(rows[0], "  QBIT/TBIT Results 0: \tPass (Bits = 00000000)");
    EXPECT_EQ(rows[3], "  QBIT/TBIT Results 3: \tPass (Bits = 00000000)");
    EXPECT_EQ(rows[4], "  System Status:       \tFail (Bits = 00000101)");
    EXPECT_EQ(rows[5], "  Runtime Status:      \tPass (Bits = 00000000)");
    EXPECT_EQ(rows[6], "  Comm Status:         \tPass (Bits = 00000000)");
    EXPECT_EQ(rows[7], "  Processing Status:   \tFail (Bits = 10000000)");
}

}  // namespace
