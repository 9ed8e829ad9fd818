// The core's last-error text (a detail and a context, composed when asked) and its trace.
#include <cstdarg>
#include <cstdio>
#include <cstring>
#include <string>

#include "devlib/devcore/core/core.h"
#include "devlib/osutil.h"
#include "devlib/serutil.h"
#include "devlib/timeutil.h"
#include "platform/writefile.h"

namespace {

constexpr unsigned kTraceTraced = DEVCORE_TRACE_STDOUT | DEVCORE_TRACE_FILE;

// Copies text into a last-error text, cut to fit.
void store(char* target, const char* text) {
    const size_t n = strnlen(text, DEVCORE_TEXT_SIZE - 1);
    std::memcpy(target, text, n);
    target[n] = '\0';
}

void traceLine(const char* prefix, const char* message) {
    DevcoreTexts& t = g_devcore.texts;
    if (!(t.traceFlags & kTraceTraced)) return;
    if (!t.traceFile.isOpen() && (t.traceFlags & DEVCORE_TRACE_FILE)) {
        if (!t.traceFile.open("serial.log", platform::WriteMode::Replace)) {
            std::printf("Failed to open log file\n");
            t.traceFlags &= ~DEVCORE_TRACE_FILE;
        }
    }
    const double now = timeutilNow();
    char stamp[32];
    std::snprintf(stamp, sizeof stamp, "%012.6lf ", now);
    if (t.traceFile.isOpen()) {
        // One write a line, so a line the disk has no room for is taken back whole. A trace that
        // cannot take its lines (a full disk) says so once and stops, as one that cannot be
        // opened does.
        if (!t.traceFile.writeLines(std::string(prefix) + stamp + message + '\n')) {
            t.traceFile.close();
            std::printf("Failed to write log file\n");
            t.traceFlags &= ~DEVCORE_TRACE_FILE;
        }
    }
    if (t.traceFlags & DEVCORE_TRACE_STDOUT) std::printf("%s%s%s\n", prefix, stamp, message);
}

}  // namespace

void devcoreSetError(const char* format, ...) {
    char text[DEVCORE_TEXT_SIZE];
    va_list args;
    va_start(args, format);
    std::vsnprintf(text, sizeof text, format, args);
    va_end(args);
    DevcoreTexts& t = g_devcore.texts;
    store(t.detail[0] == '\0' ? t.detail : t.context, text);
    osutilLog(text);
    traceLine("SERERR ", text);
}

void devcoreClearError() {
    g_devcore.texts.detail[0] = '\0';
    g_devcore.texts.context[0] = '\0';
}

const char* devcoreLastError() {
    DevcoreTexts& t = g_devcore.texts;
    if (t.detail[0] == '\0') return t.context;
    char composed[2 * DEVCORE_TEXT_SIZE + 2];
    std::snprintf(composed, sizeof composed, "%s%s%s", t.context, t.context[0] ? ": " : "", t.detail);
    // The composed text is cut to the same 199 characters as every message.
    store(t.context, composed);
    t.detail[0] = '\0';
    return t.context;
}

void devcoreTrace(const char* prefix, const char* format, ...) {
    char message[1024];
    va_list args;
    va_start(args, format);
    std::vsnprintf(message, sizeof message, format, args);
    va_end(args);
    traceLine(prefix, message);
}

int devcoreCloseTrace() {
    platform::GrowingFile& file = g_devcore.texts.traceFile;
    if (!file.isOpen()) return 0;
    file.close();
    return 1;
}

unsigned devcoreTraceFlags() {
    return g_devcore.texts.traceFlags;
}

void devcoreSetTraceFlags(unsigned flags) {
    g_devcore.texts.traceFlags = flags;
}

const char* devcoreSerialError() {
    thread_local char text[500];
    std::snprintf(text, sizeof text, "%s", serutilLastError());
    text[std::strcspn(text, "\r\n")] = '\0';
    return text;
}
