/*
 * Checks the text log from formatted records down to the bytes on disk. Packets are decoded,
 * converted and written through TextLog, and the file is compared with golden files or with text
 * built from TextLogTitle and TextLogLine. TextLog holds its output in memory, so most tests turn
 * on when the file is read: after a flush, after a close, or while records are still held. The
 * title goes out with the first record after an open.
 */
#include <gtest/gtest.h>

#include <cstdlib>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include "chiptools/viewer/PhysicalUnits.h"
#include "chiptools/viewer/TextLog.h"
#include "devlib/vsdp/packets.h"
#include "tests/chiptools/viewer/GoldenPackets.h"
#include "tests/support/filesizelimit.h"
#include "tests/support/tempdir.h"

namespace {

using namespace sxview;

std::string readFile(const std::string& path) {
    // Binary mode keeps the CR LF pairs as they are. A file that cannot be opened reads as empty,
    // so a golden file that is absent fails the comparison.
    std::ifstream in(path, std::ios::binary);
    std::stringstream s;
    s << in.rdbuf();
    return s.str();
}

// Five packets of a type, logged the way the viewer does: decoded, converted, formatted.
std::string logFive(int type, bool raw) {
    tbtest::TempDir dir;
    TextLog log;
    EXPECT_TRUE(log.open(dir.file("log.txt")));
    // One decode state spans the five packets, because decoding a packet can depend on those
    // before it.
    SxDecodeState state;
    for (int n = 0; n < 5; ++n) {
        std::vector<uint8_t> bytes = viewertest::GoldenPacket(type, n);
        SxChannels decoded;
        DecodePacket(bytes.data(), type, state, decoded);
        double values[SX_CHANNELS];
        // The conversion works in place on doubles, so the decoded counts are copied first.
        for (int c = 0; c < SX_CHANNELS; ++c) values[c] = decoded.ch[c];
        ConvertToPhysicalUnits(type, values, raw, 1000.0 / viewertest::kGoldenRateDivisor);
        uint8_t id = 0;
        int fbit = 0;
        GetPacketIdAndFBit(bytes.data(), type, &id, &fbit);
        // The record only points at bytes and values, which end with each pass of the loop, so
        // write must be done with them when it returns.
        TextLogRecord r{bytes.data(),
                        static_cast<int>(bytes.size()),
                        type,
                        id,
                        decoded.timestamp,
                        values,
                        viewertest::kGoldenTemperatureCount * 0.05};
        EXPECT_TRUE(log.write(r, raw));
    }
    // Closing writes out the records still held; the file is read only after that.
    log.close();
    return dir.read("log.txt");
}

TEST(TextLog, FivePacketsOfEveryTypeMatchTheGoldenFilesByteForByte) {
    const bool update = std::getenv("TB_UPDATE_GOLDEN") != nullptr;
    for (int type = 1; type <= 9; ++type) {
        for (bool raw : {true, false}) {
            const std::string text = logFive(type, raw);
            // The temporary stream is destroyed at the end of this statement, so the new golden
            // file is complete when the next line reads it. In an update run the comparison
            // therefore checks the text against itself.
            if (update) std::ofstream(viewertest::GoldenPath(type, raw), std::ios::binary) << text;
            EXPECT_EQ(text, readFile(viewertest::GoldenPath(type, raw))) << viewertest::GoldenName(type, raw);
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
            // Index i - 1 is valid because the assertion above has shown that the text starts with
            // the title and not with a line end.
            EXPECT_EQ(text[i - 1], '\r');
        }
    }
    // The title, the header and the blank line after each make four, followed by one line for each
    // of the five packets.
    EXPECT_EQ(lines, 4u + 5u);
    EXPECT_EQ(logFive(3, true).substr(0, 40), "Packet Type 3 - Logging Raw Counts...\r\n\r");
}

TEST(TextLog, TypeFourHasNoTitleAndCommaSeparatedLinesTypeFiveEndsWithABlank) {
    const std::string four = logFive(4, false);
    const std::string first = four.substr(0, four.find("\r\n"));
    // Ten commas separate eleven fields.
    EXPECT_EQ(std::count(first.begin(), first.end(), ','), 10) << first;
    EXPECT_EQ(four.find("Packet Type"), std::string::npos);
    const std::string five = logFive(5, true);
    EXPECT_NE(five.find(" \r\n0x35"), std::string::npos) << "the checksum is followed by a blank";
}

// A flush the disk has room for only part of keeps the whole lines that fitted; the one cut short
// is taken back.
TEST(TextLog, AFailedWriteIsReportedKeepsTheWholeLinesThatFitAndTakesNothingMore) {
    tbtest::TempDir dir;
    TextLog log;
    ASSERT_TRUE(log.open(dir.file("log.txt")));
    uint8_t bytes[19] = {0x05, 3};
    double values[SX_CHANNELS] = {};
    TextLogRecord r{bytes, 19, 3, 0, 0, values, 0};
    const std::string title = WithCrLf(TextLogTitle(3, false)), line = WithCrLf(TextLogLine(r));
    {
        // Two records need the title and two lines, but the limit leaves room for the title and
        // one and a half. The inner block lifts the limit again before the file is examined.
        tbtest::FileSizeLimit fullDisk(title.size() + line.size() + line.size() / 2);
        EXPECT_TRUE(log.write(r, false)) << "held until the flush";
        EXPECT_TRUE(log.write(r, false));
        EXPECT_FALSE(log.flush());
        EXPECT_FALSE(log.write(r, false)) << "nothing more after a failed write";
    }
    EXPECT_EQ(dir.read("log.txt"), title + line) << "the record cut short is taken back";
    log.close();
    EXPECT_FALSE(log.write(r, false)) << "a closed log writes nothing";
}

// Records wait in memory only until a flush, a close, or until they fill the flush size.
TEST(TextLog, RecordsReachTheFileAtAFlushACloseOrAFullBuffer) {
    tbtest::TempDir dir;
    const std::string path = dir.file("log.txt");
    uint8_t bytes[19] = {0x05, 3};
    double values[SX_CHANNELS] = {};
    TextLogRecord r{bytes, 19, 3, 0, 0, values, 0};
    const std::string title = WithCrLf(TextLogTitle(3, false)), line = WithCrLf(TextLogLine(r));
    TextLog log;
    ASSERT_TRUE(log.open(path));
    ASSERT_TRUE(log.write(r, false));
    // Even the title is still held in memory at this point.
    EXPECT_EQ(dir.read("log.txt"), "");
    ASSERT_TRUE(log.flush());
    EXPECT_EQ(dir.read("log.txt"), title + line);
    size_t held = 0;
    // Stops just short of the flush size: one more line would reach it. The flush above emptied
    // the buffer, so held counts from 0.
    while (held + line.size() < TextLog::kFlushBytes) {
        ASSERT_TRUE(log.write(r, false));
        held += line.size();
    }
    EXPECT_EQ(dir.read("log.txt").size(), title.size() + line.size()) << "not yet full";
    ASSERT_TRUE(log.write(r, false));
    // The line that fills the buffer goes out together with everything held before it.
    EXPECT_EQ(dir.read("log.txt").size(), title.size() + line.size() + held + line.size());
    ASSERT_TRUE(log.write(r, false));
    EXPECT_TRUE(log.close());
    // Three lines besides held: the one flushed first, the one that filled the buffer, and the
    // last one, which waited for the close.
    EXPECT_EQ(dir.read("log.txt").size(), title.size() + line.size() * 3 + held);
}

TEST(TextLog, ASecondOpenWritesBehindWhatTheFileHolds) {
    tbtest::TempDir dir;
    const std::string path = dir.file("log.txt");
    uint8_t bytes[19] = {0x05, 3};
    double values[SX_CHANNELS] = {};
    TextLogRecord r{bytes, 19, 3, 0, 0, values, 0};
    std::string expected;
    for (int run = 0; run < 2; ++run) {
        // There is no call to close: the log goes out of scope at the end of each pass, and its
        // destructor has to write what is still held.
        TextLog log;
        ASSERT_TRUE(log.open(path));
        // The first pass writes one record and the second two, so the two parts of the file differ
        // in length. Each open brings a title of its own.
        for (int n = 0; n <= run; ++n) ASSERT_TRUE(log.write(r, false));
        expected += WithCrLf(TextLogTitle(3, false));
        for (int n = 0; n <= run; ++n) expected += WithCrLf(TextLogLine(r));
    }
    EXPECT_EQ(dir.read("log.txt"), expected);
}

}  // namespace
