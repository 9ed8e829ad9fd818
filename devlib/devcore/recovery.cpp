// Wireless recovery: bringing pushing devices back after their link broke, and the Bluetooth
// module's fast mode.
#include <cstring>

#include "devlib/devcore/devcore_internal.h"
#include "devlib/serutil.h"
#include "devlib/timeutil.h"

namespace {

constexpr double kCommandModeWait = 0.6;
constexpr double kBeforeFastMode = 0.05;
constexpr double kIdlePoll = 0.001;

// Waits for the text on the port until the time-out, waiting on the port between bytes.
bool waitForText(int portIndex, const char* text, double timeout) {
    const size_t length = std::strlen(text);
    const double end = timeutilNow() + timeout;
    size_t matched = 0;
    while (matched < length) {
        unsigned char byte = 0;
        int got = 0;
        if (!serutilReadByte(portIndex, &byte, &got)) return false;
        if (got) {
            matched = byte == static_cast<unsigned char>(text[matched]) ? matched + 1
                      : byte == text[0]                                 ? 1
                                                                        : 0;
            continue;
        }
        const double left = end - timeutilNow();
        if (left <= 0) return false;
        if (!serutilWaitInput(portIndex, left)) timeutilSleep(kIdlePoll);
    }
    return true;
}

}  // namespace

void devcoreBluetoothFastMode(int portIndex) {
    if (!serutilSendBuffer(portIndex, "$$$", 3, 0)) return;
    if (!waitForText(portIndex, "CMD", kCommandModeWait)) return;
    timeutilSleep(kBeforeFastMode);
    serutilSendBuffer(portIndex, "F,1\r", 4, 0);
}
