#pragma once
// The raw-record log and the statistics file of a stream. Both are switched off in the viewer
// (nothing turns their switches on); they are kept complete so that their formats stay fixed.
#include <cstdint>
#include <ctime>
#include <string>

#include "platform/writefile.h"

namespace sxview {

class RawRecordLog {
  public:
    static constexpr int kHeaderSize = 261;

    ~RawRecordLog() { close(); }
    bool open(const std::string& path);
    bool isOpen() const { return file_.isOpen(); }
    // Before the first record: the register image with bit 7 of byte 18 set, then 5 zero bytes.
    bool writeHeader(const uint8_t* registerView);
    // Bytes 2 .. length - 2 of the packet; with environment values (five), those and a 16-bit 0.
    bool writeRecord(const uint8_t* packet, int length, const int16_t* environment);
    void close();

  private:
    platform::GrowingFile file_;
};

struct StreamSummary {
    std::time_t completed = 0;
    std::string serialNumber;
    long durationMs = 0;
    long records = 0;
    int badChecksums = 0;
    int sequenceErrors = 0;
};

class StatsFile {
  public:
    ~StatsFile() { close(); }
    bool open(const std::string& path);
    bool isOpen() const { return file_.isOpen(); }
    // "Logging Started: MM/DD/YYYY - hh:mm:ss \r\n".
    bool writeStarted(std::time_t started);
    // The completion lines; the file is closed after them.
    bool writeSummary(const StreamSummary& s);
    void close();

  private:
    platform::GrowingFile file_;
};

// The completion lines of the statistics file.
std::string StatsSummaryText(const StreamSummary& s);

}  // namespace sxview
