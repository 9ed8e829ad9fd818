/*
 * Puts a test's texts into the shared status lines, in list order.
 */
#include "stations/selftest/ImuSample.h"

#include "app/shared/StatusLines.h"

void WriteStatusLines(const std::vector<LineText>& lines) {
    for (const LineText& l : lines) g_statusLines.set(l.line, l.text);
}
