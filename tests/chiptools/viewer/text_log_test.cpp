#include <gtest/gtest.h>

#include <cstdlib>
#include <fstream>
#include <sstream>
#include <string>

#include "chiptools/protocol/packets.h"
#include "chiptools/protocol/physicalunits.h"
#include "chiptools/viewer/TextLog.h"
#include "tests/support/tempdir.h"

namespace {

using namespace sxview;

const std::string kGoldenDir = std::string(TB_SOURCE_DIR) + "/tests/data/chiptools/viewer/";

std::string readFile(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    std::stringstream s;
    s << in.rdbuf();
    return s.str();
}

// Five packets of a type with channel counts that exercise signs, compact field widths and the
// magnetometer axis, logged the way the viewer does: decoded, converted, formatted.
std::string logFive(int type, bool raw) {
    tbtest::TempDir dir;
    TextLog log;
    EXPECT_TRUE(log.open(dir.file("log.txt")));
    SxDecodeState state;
    for (int n = 0; n < 5; ++n) {
        SxPacketFields f;
        f.id = static_cast<uint8_t>(250 + n);
        f.flags = static_cast<uint8_t>((n % 3) + 1);
        f.timestamp = static_cast<uint16_t>(1000 * n + 37);
        const int32_t base[13] = {120, -340, 55, -7, 260, -511, 3000, -1200, 450, 900, -640, 77, -30000};
        for (int c = 0; c < 13; ++c) f.ch[c] = base[c] * (n + 1) / 3;
        if (type == 6 || type == 9) {
            const int q = type == 6 ? 0 : 9;
            f.ch[q] = 32767 - 900 * n;
            f.ch[q + 1] = 800 * n;
            f.ch[q + 2] = -500 * n;
            f.ch[q + 3] = 300;
        }
        if (type == 7) {
            for (int c = 0; c < 9; ++c) f.ch[c] = (c % 4 == 0) ? 32767 - 1000 * n : 700 * n - 300 * c;
        }
        uint8_t bytes[64];
        const int length = EncodePacket(type, 3, f, bytes);
        SxChannels decoded;
        DecodePacket(bytes, type, state, decoded);
        double values[SX_CHANNELS];
        for (int c = 0; c < SX_CHANNELS; ++c) values[c] = decoded.ch[c];
        ConvertToPhysicalUnits(type, values, raw, 100.0);
        uint8_t id = 0;
        int fbit = 0;
        GetPacketIdAndFBit(bytes, type, &id, &fbit);
        TextLogRecord r{bytes, length, type, id, decoded.timestamp, values, -12.35 + n};
        EXPECT_TRUE(log.write(r, raw));
    }
    log.close();
    return dir.read("log.txt");
}

TEST(TextLog, FivePacketsOfEveryTypeMatchTheGoldenFilesByteForByte) {
    const bool update = std::getenv("TB_UPDATE_GOLDEN") != nullptr;
    for (int type = 1; type <= 9; ++type) {
        for (bool raw : {true, false}) {
            const std::string name =
                "textlog_type" + std::to_string(type) + (raw ? "_raw.txt" : "_units.txt");
            const std::string text = logFive(type, raw);
            if (update) std::ofstream(kGoldenDir + name, std::ios::binary) << text;
            EXPECT_EQ(text, readFile(kGoldenDir + name)) << name;
        }
    }
}

TEST(TextLog, TitleHeaderAndCrLfLineEnds) {
    const std::string text = logFive(3, false);
    const std::string title =
        "Packet Type 3 - Logging Physical Units...\r\n\r\n"
        "Hddr\t\tType\t\tID\t\tThx\t\tThy\t\tThz\t\tVx\t\tVy\t\tVz\t\tTMP\t\tTS\t\tCS\r\n\r\n";
    ASSERT_EQ(text.substr(0, title.size()), title);
    size_t lines = 0;
    for (size_t i = 0; i < text.size(); ++i) {
        if (text[i] == '\n') {
            ++lines;
            EXPECT_EQ(text[i - 1], '\r');
        }
    }
    EXPECT_EQ(lines, 4u + 5u);
    EXPECT_EQ(logFive(3, true).substr(0, 40), "Packet Type 3 - Logging Raw Counts...\r\n\r");
}

TEST(TextLog, TypeFourHasNoTitleAndCommaSeparatedLinesTypeFiveEndsWithABlank) {
    const std::string four = logFive(4, false);
    const std::string first = four.substr(0, four.find("\r\n"));
    EXPECT_EQ(std::count(first.begin(), first.end(), ','), 10) << first;
    EXPECT_EQ(four.find("Packet Type"), std::string::npos);
    const std::string five = logFive(5, true);
    EXPECT_NE(five.find(" \r\n0x35"), std::string::npos) << "the checksum is followed by a blank";
}

TEST(TextLog, AFailedWriteIsReported) {
    TextLog log;
    ASSERT_TRUE(log.open("/dev/full"));
    uint8_t bytes[19] = {0x05, 3};
    double values[SX_CHANNELS] = {};
    TextLogRecord r{bytes, 19, 3, 0, 0, values, 0};
    EXPECT_FALSE(log.write(r, false));
    log.close();
    EXPECT_FALSE(log.write(r, false)) << "a closed log writes nothing";
}

}  // namespace
