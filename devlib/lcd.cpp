#include "devlib/lcd.h"

#include <cstdio>
#include <cstring>

namespace {

int notInitialized() {
    fputs("LCD: Driver not initialized\n", stdout);
    fflush(stdout);
    return 0;
}

int defaultPutChar(int) {
    return notInitialized();
}
int defaultValue(int) {
    return notInitialized();
}
int defaultPutText(const char*) {
    return notInitialized();
}
int defaultMoveTo(int, int) {
    return notInitialized();
}

// moveTo returns 0 here, so lcdPrintLine stops at its first step and prints the message once.
constexpr LcdDriver kNoDriver = {defaultPutChar, defaultValue, defaultPutText, defaultMoveTo,
                                 defaultValue,   defaultValue, defaultValue};
constexpr LcdConfig kNoLcd = {-1, 0, 0, 0, 0, 0, 0};

LcdDriver g_driver = kNoDriver;
LcdConfig g_config = kNoLcd;

}  // namespace

int lcdGetConfig(LcdConfig* config) {
    *config = g_config;
    return 1;
}

int lcdPutChar(int character) {
    return g_driver.putChar(character);
}

int lcdMoveTo(int column, int line) {
    return g_driver.moveTo(column, line);
}

int lcdPrintLine(const char* text, int line) {
    int r = g_driver.moveTo(1, line);
    if (r != 1) return r;
    r = g_driver.putText(text);
    if (r != 1) return r;
    // With 16 columns, "READY" is followed by 11 blanks; a longer text gets none and is not cut.
    for (int col = static_cast<int>(std::strlen(text)); col < g_config.columns; ++col) {
        r = g_driver.putChar(' ');
        if (r != 1) return r;
    }
    return 1;
}

// Both records are copied, so the caller may discard them, but the functions they point to must
// stay valid.
void lcdInstallDriver(const LcdDriver* driver, const LcdConfig* config) {
    g_driver = driver ? *driver : kNoDriver;
    g_config = config ? *config : kNoLcd;
}
