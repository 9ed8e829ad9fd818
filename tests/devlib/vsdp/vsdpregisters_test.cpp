/*
 * Checks the conversions between a 256-byte register image and the numbers it holds: serial
 * number, temperature, baud rate and boresight matrix. Registers that a test does not name are
 * zero in the image.
 */
#include <gtest/gtest.h>

#include <array>
#include <cstdint>

#include "devlib/vsdp/vsdpregisters.h"

namespace {

std::array<uint8_t, 256> image(std::initializer_list<std::pair<int, uint8_t>> values) {
    std::array<uint8_t, 256> r{};
    for (auto [reg, v] : values) r[reg] = v;
    return r;
}

TEST(VsdpRegisters, MultiByteValuesAreLittleEndian) {
    const auto r =
        image({{4, 0x0D}, {5, 0x76}, {6, 0x01}, {86, 0xF7}, {87, 0xC1}, {88, 0x0A}, {1, 45}, {2, 0}});
    EXPECT_EQ(vsdpSerialNumber(r.data()), 95757);
    std::array<uint8_t, 256> w{};
    vsdpSetRegisterValue(w.data(), 86, 3, 1105015);
    EXPECT_EQ(vsdpRegisterValue(w.data(), 86, 3), 1105015u);
    EXPECT_EQ(w[86], 1105015 & 0xFF);
}

TEST(VsdpRegisters, TemperatureIsASigned12BitFieldOfTwentiethDegrees) {
    struct Case {
        uint8_t r26, r27;
        int count;
    };
    // The field is the upper twelve bits of the pair, low byte first: 0x1F40 >> 4 is 500, or 25
    // degrees at twenty counts each, and 0xFEC0 >> 4 is 0xFEC, or -20.
    const Case cases[] = {{0x40, 0x1F, 500}, {0xC0, 0xFE, -20}, {0x00, 0x80, -2048}, {0xF0, 0x7F, 2047}};
    for (const auto& c : cases) {
        const auto r = image({{25, 0xAB}, {26, c.r26}, {27, c.r27}});
        EXPECT_EQ(vsdpTemperatureCount(r.data()), c.count);
    }
    EXPECT_EQ(vsdpTemperatureField(25.0), 500);
    EXPECT_EQ(vsdpTemperatureField(-1.0), 0xFEC);
}

TEST(VsdpRegisters, BaudDivisors) {
    // Each pair multiplies to 921600, so a rate that does not divide it evenly, such as 67200,
    // gives 0.
    const std::pair<int, int> table[] = {{24, 38400}, {8, 115200}, {4, 230400}, {2, 460800}, {1, 921600}};
    for (auto [divisor, baud] : table) {
        EXPECT_EQ(vsdpBaudFromDivisor(divisor), baud);
        EXPECT_EQ(vsdpDivisorFromBaud(baud), divisor);
    }
    EXPECT_EQ(vsdpBaudFromDivisor(0), 0);
    EXPECT_EQ(vsdpDivisorFromBaud(9600 * 7), 0);
    EXPECT_EQ(vsdpDivisorFromBaud(0), 0);
}

TEST(VsdpRegisters, BoresightCounts) {
    EXPECT_EQ(static_cast<uint16_t>(vsdpBoresightCount(1.0)), 0x7FFF);
    EXPECT_EQ(static_cast<uint16_t>(vsdpBoresightCount(-1.0)), 0x8001);
    EXPECT_EQ(vsdpBoresightCount(0.99999), 32766);  // truncated toward zero
    EXPECT_EQ(vsdpBoresightCount(-0.5), -16383);
    // Elements lie row by row from register 44, two bytes each: row 1, column 1 is at 44 + 2 * 4 =
    // 52, and 0x8001 is -32767, hence -1.0.
    const auto r = image({{44, 0xFF}, {45, 0x7F}, {52, 0x01}, {53, 0x80}});
    EXPECT_DOUBLE_EQ(vsdpBoresightElement(r.data(), 0, 0), 1.0);
    EXPECT_DOUBLE_EQ(vsdpBoresightElement(r.data(), 1, 1), -1.0);
    EXPECT_DOUBLE_EQ(vsdpBoresightElement(r.data(), 2, 2), 0.0);
}

}  // namespace
