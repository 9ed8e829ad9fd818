/*
 * Writes the two files of a stream: binary packet records behind a register header, and a text
 * file of statistics. For the raw log the order is open, writeHeader, then writeRecord for each
 * packet. The statistics file is opened, gets its start line, and is closed by writeSummary. Write
 * results go back to the caller.
 */
#include "chiptools/viewer/RawRecordLog.h"

#include <cstdio>
#include <cstring>

namespace sxview {

namespace {

// The format must hold six unsigned conversions in the order month, day, year, hour, minute,
// second, since the arguments are fixed.
std::string dateTime(std::time_t t, const char* format) {
    std::tm local{};
    localtime_r(&t, &local);
    char text[96];
    std::snprintf(text, sizeof text, format, static_cast<unsigned>(local.tm_mon + 1),
                  static_cast<unsigned>(local.tm_mday), static_cast<unsigned>(local.tm_year + 1900),
                  static_cast<unsigned>(local.tm_hour), static_cast<unsigned>(local.tm_min),
                  static_cast<unsigned>(local.tm_sec));
    return text;
}

// Low byte first whatever the host's byte order: -2 is 0xFFFE and is stored as FE FF.
void putLe16(uint8_t* out, int16_t v) {
    out[0] = static_cast<uint8_t>(v & 0xFF);
    out[1] = static_cast<uint8_t>((static_cast<uint16_t>(v) >> 8) & 0xFF);
}

}  // namespace

bool RawRecordLog::open(const std::string& path) {
    return file_.open(path, platform::WriteMode::Replace, platform::WriteLock::Exclusive);
}

bool RawRecordLog::writeHeader(const uint8_t* registerView) {
    uint8_t header[kHeaderSize] = {};
    std::memcpy(header, registerView, 256);
    // Set in the copy only; the caller's register view stays as it was.
    header[18] |= 0x80;
    return file_.write(header, sizeof header);
}

bool RawRecordLog::writeRecord(const uint8_t* packet, int length, const int16_t* environment) {
    // A length below 3 would make the payload negative, and the cast to size_t would turn that
    // into a huge copy.
    if (!file_.isOpen() || length < 3) return false;
    // Room for a payload of 1024 bytes, so a packet of at most 1027, plus the 12 bytes of
    // environment data.
    uint8_t record[1024 + 12];
    const int payload = length - 3;
    // Leaves out the first two bytes and the last: a packet of 20 bytes gives 17, or 29 with the
    // environment data.
    std::memcpy(record, packet + 2, static_cast<size_t>(payload));
    int n = payload;
    if (environment) {
        for (int i = 0; i < 5; ++i, n += 2) putLe16(record + n, environment[i]);
        putLe16(record + n, 0);
        n += 2;
    }
    // One write a record, so one the disk has no room for is taken back whole and the records
    // after it stay in step.
    return file_.write(record, static_cast<size_t>(n));
}

void RawRecordLog::close() {
    file_.close();
}

bool StatsFile::open(const std::string& path) {
    return file_.open(path, platform::WriteMode::Replace, platform::WriteLock::Exclusive);
}

bool StatsFile::writeStarted(std::time_t started) {
    const std::string line = dateTime(started, "Logging Started: %02u/%02u/%u - %02u:%02u:%02u \r\n");
    return file_.writeLines(line);
}

std::string StatsSummaryText(const StreamSummary& s) {
    std::string text = dateTime(s.completed, "Logging Completed: %02u/%02u/%u - %02u:%02u:%02u\r\n");
    char line[160];
    std::snprintf(line, sizeof line, "Serial Number: %s\r\n", s.serialNumber.c_str());
    text += line;
    std::snprintf(line, sizeof line, "Duration: %ldms\r\n", s.durationMs);
    text += line;
    std::snprintf(line, sizeof line, "Records Written: %ld\r\n", s.records);
    text += line;
    // A stop within the same millisecond has no rate rather than an infinite one.
    const double rate = s.durationMs > 0 ? s.records / (s.durationMs / 1000.0) : 0.0;
    // For example, 5000 records in 2500 ms print as 2000.00Hz.
    std::snprintf(line, sizeof line, "Estimated Data Rate: %0.2fHz\r\n", rate);
    text += line;
    std::snprintf(line, sizeof line, "Bad Checksums: %d\r\n", s.badChecksums);
    text += line;
    std::snprintf(line, sizeof line, "Sequence Errors: %d\r\n", s.sequenceErrors);
    text += line;
    return text;
}

bool StatsFile::writeSummary(const StreamSummary& s) {
    const std::string text = StatsSummaryText(s);
    const bool ok = file_.writeLines(text);
    // Closes even when the write failed, so open has to be called again before anything more is
    // written.
    close();
    return ok;
}

void StatsFile::close() {
    file_.close();
}

}  // namespace sxview
