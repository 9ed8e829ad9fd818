#pragma once
// The text log: a title, a header line and one tab-separated line per decoded packet, in raw
// counts or physical units, with CRLF line ends.
#include <cstdint>
#include <string>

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

class TextLog {
  public:
    TextLog() = default;
    ~TextLog() { close(); }
    TextLog(const TextLog&) = delete;
    TextLog& operator=(const TextLog&) = delete;

    // Opens the file with other writers kept out, behind what it holds already (a start in the
    // same minute as an earlier one has the same name; nothing recorded is lost).
    bool open(const std::string& path);
    bool isOpen() const { return fd_ >= 0; }
    // Writes the title before the first record of a start, then the record; false when it was
    // not all written.
    bool write(const TextLogRecord& r, bool rawValues);
    void close();

  private:
    int fd_ = -1;
    bool headerWritten_ = false;
};

}  // namespace sxview
