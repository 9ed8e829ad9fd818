/*
 * Keeps each status line as a terminated string in its own fixed-size slot, with one mutex
 * guarding all the slots.
 */
#include "app/shared/StatusLines.h"

#include <cstdarg>
#include <cstdio>
#include <cstring>

StatusLines g_statusLines;

void StatusLines::set(int line, const std::string& text) {
    if (line < 0 || line >= kStatusLineCount) return;
    std::lock_guard guard(lock_);
    std::snprintf(lines_[line], kStatusLineSize, "%s", text.c_str());
}

void StatusLines::format(int line, const char* fmt, ...) {
    if (line < 0 || line >= kStatusLineCount) return;
    // Formatting into a local buffer needs no lock, so a long format delays no reader; vsnprintf
    // cuts at 89 characters and still terminates.
    char text[kStatusLineSize];
    va_list args;
    va_start(args, fmt);
    std::vsnprintf(text, sizeof text, fmt, args);
    va_end(args);
    std::lock_guard guard(lock_);
    std::memcpy(lines_[line], text, sizeof text);
}

std::string StatusLines::get(int line) const {
    if (line < 0 || line >= kStatusLineCount) return {};
    std::lock_guard guard(lock_);
    return std::string(lines_[line]);
}

void StatusLines::clear(bool includeLast) {
    std::lock_guard guard(lock_);
    const int last = includeLast ? kStatusLineCount : kStatusLineCount - 1;
    // A terminator in the first byte is enough, since get reads only up to it.
    for (int i = 0; i < last; ++i) lines_[i][0] = '\0';
}

void ClearStatusLines(bool includeLast) {
    g_statusLines.clear(includeLast);
}
