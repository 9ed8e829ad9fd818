#pragma once
// The text log: a title, a header line and one tab-separated line per decoded packet, in raw
// counts or physical units, with CRLF line ends.
#include <cstddef>
#include <cstdint>
#include <string>

#include "platform/writefile.h"

namespace sxview {

// What one record is made of.
struct TextLogRecord {
    const uint8_t* bytes = nullptr;  // the packet, its type's length
    int length = 0;
    int type = 0;
    int id = 0;
    int timestamp = 0;
    const double* values = nullptr;  // entry 0 of the plot history, 50 channels
    double temperature = 0;          // degrees C
};

// The three lines before the first record ("" for type 4 and types without a layout), with "\n".
std::string TextLogTitle(int type, bool rawValues);
// One record line, with its "\n" ("" for a type without a layout).
std::string TextLogLine(const TextLogRecord& r);
// "\n" as CRLF.
std::string WithCrLf(const std::string& text);

// Records are gathered in memory and written in one go at flush(), which the viewer calls after
// each stream timer tick's packets, and at close(): a crash loses no record of an earlier tick,
// and a thousand records a second cost a few writes instead of a thousand.
class TextLog {
  public:
    TextLog() = default;
    ~TextLog() { close(); }
    TextLog(const TextLog&) = delete;
    TextLog& operator=(const TextLog&) = delete;

    // Opens the file with other writers kept out, behind what it holds already (a start in the
    // same minute as an earlier one has the same name; nothing recorded is lost).
    bool open(const std::string& path);
    bool isOpen() const { return file_.isOpen(); }
    // Adds the title before the first record of a start, then the record; writes what is held
    // once it passes kFlushBytes. False when the log is closed or a write has failed.
    bool write(const TextLogRecord& r, bool rawValues);
    // Writes what is held; false when it was not all written (the records the disk had room for
    // are kept, the one it cut short is taken back, and the log takes nothing more until it is
    // opened again).
    bool flush();
    // Flushes and closes; false when the flush failed. Safe when closed.
    bool close();

    static constexpr size_t kFlushBytes = 64 * 1024;

  private:
    platform::GrowingFile file_;
    bool headerWritten_ = false;
    bool failed_ = false;
    std::string pending_;
};

}  // namespace sxview
