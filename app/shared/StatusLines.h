#pragma once
// The status-line buffer: 27 lines that tests, pages and workers write and the main dialog
// shows. A line holds at most 89 characters; a longer text is cut. Each line is written and
// copied under a small lock, held only for the copy (never across a send), so a reader never
// sees half a line.
#include <mutex>
#include <string>

inline constexpr int kStatusLineCount = 27;
inline constexpr int kStatusLineSize = 90;  // bytes, with the terminator

class StatusLines {
  public:
    // Line index outside 0-26: nothing happens (get gives an empty text).
    void set(int line, const std::string& text);
    void format(int line, const char* fmt, ...) __attribute__((format(printf, 3, 4)));
    std::string get(int line) const;
    // Empties lines 0-25, and line 26 too when includeLast.
    void clear(bool includeLast);

  private:
    mutable std::mutex lock_;
    char lines_[kStatusLineCount][kStatusLineSize] = {};
};

extern StatusLines g_statusLines;

// Empties lines 0-25 of g_statusLines, and the prompt line 26 when includeLast. Any thread.
void ClearStatusLines(bool includeLast);
