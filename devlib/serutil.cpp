#include "devlib/serutil.h"

#include <errno.h>
#include <sys/ioctl.h>

#include <algorithm>
#include <array>
#include <atomic>
#include <cstdarg>
#include <cstdio>
#include <cstring>
#include <mutex>
#include <string>
#include <string_view>

#include "devlib/markfinder.h"
#include "devlib/osutil.h"
#include "devlib/serutil_ini.h"
#include "devlib/timeutil.h"
#include "platform/clock.h"
#include "platform/comport.h"
#include "platform/serialdevice.h"
#include "platform/syserror.h"
#include "platform/testline.h"

namespace {

constexpr int kPorts = 32;
constexpr int kBufferSize = 4096;
constexpr int kBluetoothAttempts = 4;
constexpr double kBluetoothPause = 0.5;
constexpr double kWaitedSendLimit = 0.2;
constexpr double kSendLimit = 2.0;  // longest a send without wait may stand on a stuck line

struct Slot {
    std::string path;  // the device behind the port, as named in its texts
    platform::SerialDevice device;
    std::atomic<bool> open{false};
    int index = 0;
    int comNumber = 0;
    int kind = 0;
    unsigned char buffer[kBufferSize];
    int count = 0;
    int position = 0;
    bool readFailed = false;                       // a read error is reported once, not at every poll
    std::shared_ptr<platform::TestLine> testLine;  // opened in place of the device when bound
};

std::array<Slot, kPorts> g_slots;
std::atomic<bool> g_ready{false};

std::mutex g_errorMutex;
char g_lastError[500];

bool validIndex(int index) {
    return index >= 0 && index < kPorts;
}

bool isOpen(int index) {
    return g_ready && g_slots[index].open;
}

// Formats the module's last error (a line feed added to a text of 2 or more characters that lacks
// one) and writes it to the library log.
__attribute__((format(printf, 1, 2))) void setError(const char* format, ...) {
    char text[sizeof g_lastError];
    va_list args;
    va_start(args, format);
    std::vsnprintf(text, sizeof text, format, args);
    va_end(args);
    size_t len = std::strlen(text);
    if (len >= 2 && text[len - 1] != '\n' && len + 1 < sizeof text) {
        text[len] = '\n';
        text[len + 1] = '\0';
    }
    {
        std::lock_guard lock(g_errorMutex);
        std::memcpy(g_lastError, text, sizeof text);
    }
    osutilLog(text);
}

std::string errText(int err) {
    return platform::systemErrorText(err);
}

int kindOf(int index, int useIni, const SerutilIniEntry* known) {
    SerutilIniEntry entry;
    if (useIni) entry = known ? *known : serutilIniLookup(index + 1);
    int com = index + 1;
    if (useIni && entry.matched) {
        if (entry.type == 3 || entry.type == 4) return 0;
        if (entry.bluetooth) return 2;
        com = entry.comNumber;
    } else if (useIni && entry.fileFound) {
        return 0;
    }
    if (osutilIsUsbUartPort(com)) return 1;
    if (osutilHasPciDevice(0x1415, 0xA94)) return 4;
    if (osutilHasPciDevice(0x1415, 0)) return 3;
    return 0;
}

void emptyBuffer(Slot& s) {
    s.count = 0;
    s.position = 0;
}

bool openDevice(Slot& s) {
    if (s.testLine) return s.device.openLine(s.testLine);
    if (s.path.empty()) {
        errno = ENODEV;
        return false;
    }
    if (s.kind != 2) return s.device.open(s.path);
    // Bluetooth serial links often need a few tries before the radio connects.
    for (int attempt = 1; attempt <= kBluetoothAttempts; ++attempt) {
        char line[600];
        // The port is named by its index plus one, whatever COM number the entry gave it.
        std::snprintf(line, sizeof line, "  Bluetooth: Trying to open port %d (%s). Time: %.4f", s.index + 1,
                      s.path.c_str(), timeutilNow());
        osutilLog(line);
        if (s.device.open(s.path)) {
            std::snprintf(line, sizeof line, "  Bluetooth: Port %d (%s) opened on attempt %d.", s.index + 1,
                          s.path.c_str(), attempt);
            osutilLog(line);
            return true;
        }
        int err = errno;
        platform::sleepSeconds(kBluetoothPause);
        errno = err;
    }
    return false;
}

// Refills the slot's buffer from the driver when it is empty; reports a read error once.
void refill(Slot& s) {
    if (s.position < s.count) return;
    emptyBuffer(s);
    ssize_t got = s.device.read(s.buffer, kBufferSize);
    if (got > 0) {
        s.count = static_cast<int>(got);
        s.readFailed = false;
    } else if (got < 0 && !s.readFailed) {
        s.readFailed = true;
        setError("Read failed on %s (%s)", s.path.c_str(), errText(errno).c_str());
    }
}

int setSigState(int index, int tiocmLine, const char* name, int on) {
    if (!validIndex(index)) return 0;
    if (!isOpen(index)) {
        setError("_setSigState: COM%d is not open", index + 1);
        return 0;
    }
    Slot& s = g_slots[index];
    if (!s.device.setLine(tiocmLine, on != 0)) {
        setError("Error setting %s for %s (%s)", name, s.path.c_str(), errText(errno).c_str());
        return 0;
    }
    return 1;
}

int getSigState(int index, int tiocmBit, const char* name, int* on) {
    if (on) *on = 0;
    if (!validIndex(index)) return 0;
    if (!isOpen(index)) {
        setError("_getSigState: COM%d is not open", index + 1);
        return 0;
    }
    Slot& s = g_slots[index];
    int bits = 0;
    if (!s.device.getLines(bits)) {
        setError("Error getting %s for %s (%s)", name, s.path.c_str(), errText(errno).c_str());
        return 0;
    }
    if (on) *on = (bits & tiocmBit) ? 1 : 0;
    return 1;
}

}  // namespace

int serutilOpen(int index, int baudRate, int useIni) {
    if (!validIndex(index)) return 0;
    if (!g_ready.exchange(true)) {
        for (Slot& s : g_slots) s.kind = 0;
    }
    Slot& s = g_slots[index];
    int com = index + 1;
    SerutilIniEntry entry;
    if (useIni) {
        entry = serutilIniLookup(index + 1);
        if (entry.matched) {
            char line[300];
            std::snprintf(line, sizeof line, "Opening port: %s (S:%d N:%d DP:%d DT:%d RT:%d)\n",
                          entry.value.c_str(), 1, index, entry.comNumber, entry.type, entry.extra);
            osutilLog(line);
            if (entry.type == 3 || entry.type == 4) return 0;
            com = entry.comNumber;
        } else if (entry.fileFound) {
            return 0;  // with a vtports.ini present, only listed ports open
        }
    }
    if (s.open) {
        setError("COM%d already in use", com);
        return 0;
    }
    // Only now: a refused open must not change the kind of the port that is open.
    if (useIni) s.kind = entry.bluetooth ? 2 : 0;
    s.index = index;
    s.comNumber = com;
    s.path = s.testLine ? "COM" + std::to_string(com) : platform::comDevicePath(com);
    emptyBuffer(s);
    s.readFailed = false;
    if (s.testLine) {
        s.kind = s.testLine->kind();
    } else if (s.kind != 2) {
        s.kind = kindOf(index, useIni, useIni ? &entry : nullptr);
        if (s.kind == 0 && useIni && entry.bluetooth) s.kind = 2;
    }
    if (!openDevice(s)) {
        if (s.path.empty())
            setError("Failed to open COM%d (no device is mapped to this COM number)", com);
        else
            setError("Failed to open %s (%s)", s.path.c_str(), errText(errno).c_str());
        return 0;
    }
    s.open = true;
    osutilLog(("Successfully opened " + s.path).c_str());
    if (!s.device.readSettings()) {
        setError("Failed to get state for %s (%s)", s.path.c_str(), errText(errno).c_str());
        serutilClose(index);
        return 0;
    }
    bool applied = baudRate > 0 && s.device.applyRawSettings(static_cast<unsigned>(baudRate));
    if (!applied) {
        setError("Failed to set state for %s (%s)", s.path.c_str(),
                 errText(baudRate > 0 ? errno : EINVAL).c_str());
        serutilClose(index);
        return 0;
    }
    if (!s.device.flushInput()) {
        setError("Failed to flush %s (%s)", s.path.c_str(), errText(errno).c_str());
        serutilClose(index);
        return 0;
    }
    return 1;
}

int serutilClose(int index) {
    if (!validIndex(index) || !g_ready) return 0;
    Slot& s = g_slots[index];
    if (s.open) {
        // Quietly: a close after a failed open step must not replace that step's text.
        s.device.flushInput();
        s.device.close();
        s.open = false;
        if (s.kind == 2) platform::sleepSeconds(kBluetoothPause);
    }
    emptyBuffer(s);
    return 1;
}

int serutilRxFlush(int index) {
    if (!validIndex(index)) return 0;
    if (!isOpen(index)) {
        setError("serutilRxFlush: COM%d is not open", index + 1);
        return 0;
    }
    Slot& s = g_slots[index];
    emptyBuffer(s);
    if (!s.device.flushInput()) {
        setError("Failed to flush %s (%s)", s.path.c_str(), errText(errno).c_str());
        return 0;
    }
    return 1;
}

int serutilSendBuffer(int index, const void* data, int length, int wait) {
    if (!validIndex(index)) return 0;
    if (!isOpen(index)) {
        setError("serutilSendBuffer: COM%d is not open", index + 1);
        return 0;
    }
    Slot& s = g_slots[index];
    if (length <= 0) return 1;
    if (s.kind == 2) wait = 0;  // Bluetooth links never wait for the bytes to leave
    auto n = static_cast<size_t>(length);
    // Without wait, the driver's buffer is full only while the line is backed up; the port's
    // write time-out bounds that.
    double limit = wait ? kWaitedSendLimit : std::min(kSendLimit, 0.1 + 0.01 * static_cast<double>(n));
    size_t written = 0;
    if (s.device.write(data, n, platform::monotonicSeconds() + limit, wait != 0, &written)) return 1;
    int err = errno;
    if (err == ETIMEDOUT)
        setError("Send failed on %s (%s)", s.path.c_str(), errText(err).c_str());
    else if (written == 0)
        setError("Write failed on %s (%s)", s.path.c_str(), errText(err).c_str());
    else
        setError("Send timed out on %s (%s)", s.path.c_str(), errText(err).c_str());
    return 0;
}

int serutilSendByte(int index, unsigned char byte, int wait) {
    return serutilSendBuffer(index, &byte, 1, wait);
}

int serutilPrintf(int index, const char* format, ...) {
    char text[1000];
    va_list args;
    va_start(args, format);
    int n = std::vsnprintf(text, sizeof text, format, args);
    va_end(args);
    if (n < 0) n = 0;
    return serutilSendBuffer(index, text, std::min(n, static_cast<int>(sizeof text) - 1), 0);
}

int serutilReadByte(int index, unsigned char* byte, int* got) {
    if (got) *got = 0;
    if (!validIndex(index) || !isOpen(index)) return 0;
    Slot& s = g_slots[index];
    refill(s);
    if (s.position < s.count) {
        if (byte) *byte = s.buffer[s.position];
        ++s.position;
        if (got) *got = 1;
    }
    return 1;
}

int serutilRead(int index, void* buffer, int n, int* got) {
    if (got) *got = 0;
    if (!validIndex(index)) return 0;
    if (n <= 0) return 1;
    if (!isOpen(index)) return 0;
    Slot& s = g_slots[index];
    auto* out = static_cast<unsigned char*>(buffer);
    int taken = 0;
    // The same bytes serutilReadByte would hand out one by one, copied a buffer at a time.
    while (taken < n) {
        refill(s);
        int chunk = std::min(n - taken, s.count - s.position);
        if (chunk <= 0) break;
        std::memcpy(out + taken, s.buffer + s.position, static_cast<size_t>(chunk));
        s.position += chunk;
        taken += chunk;
        if (got) *got = taken;
    }
    return 1;
}

namespace {

// The longest a wait for bytes sleeps before it looks at the port again (a hung-up line, which
// wakes a poll at once, is then looked at no more often than this).
constexpr double kWaitByteStep = 0.010;
constexpr double kWaitStringStep = 0.001;

// Sleeps until input arrives, the deadline passes or a step is over, whichever comes first;
// false once the deadline has passed. The port's own wait wakes on the first byte, and on a test
// clock it moves the clock (to the next byte of a test line, else to the step's end), so the
// waits end on both clocks.
bool awaitInput(int index, double deadline, double step) {
    const double now = platform::monotonicSeconds();
    if (now >= deadline) return false;
    const double until = std::min(deadline, now + step);
    if (!g_slots[index].device.waitReadable(until - now)) platform::sleepUntil(until);
    return true;
}

}  // namespace

int serutilWaitByte(int index, unsigned char* byte, double timeout) {
    const double deadline = platform::monotonicSeconds() + timeout;
    for (;;) {
        int got = 0;
        if (!serutilReadByte(index, byte, &got)) return 0;
        if (got) return 1;
        if (!awaitInput(index, deadline, kWaitByteStep)) return 0;
    }
}

int serutilWaitString(int index, const char* text, double timeout) {
    const double deadline = platform::monotonicSeconds() + timeout;
    const size_t length = text ? std::strlen(text) : 0;
    if (length == 0) {
        // Nothing to wait for: one read attempt, as for any text, and the text is there.
        unsigned char byte = 0;
        int got = 0;
        serutilReadByte(index, &byte, &got);
        return 1;
    }
    MarkFinder finder(std::string_view(text, length));
    for (;;) {
        unsigned char byte = 0;
        int got = 0;
        if (!serutilReadByte(index, &byte, &got)) return 0;
        if (got) {
            if (finder.take(byte)) return 1;
            // A line that never stops talking still ends the wait.
            if (platform::monotonicSeconds() >= deadline) return 0;
            continue;
        }
        if (!awaitInput(index, deadline, kWaitStringStep)) return 0;
    }
}

int serutilRxCount(int index, int* count) {
    if (count) *count = 0;
    if (!validIndex(index)) return 0;
    if (!isOpen(index)) {
        setError("serutilRxCount: COM%d is not open", index + 1);
        return 0;
    }
    Slot& s = g_slots[index];
    int queued = 0;
    if (!s.device.inputQueue(queued)) {
        setError("serutilRxCount failed on %s (%s)", s.path.c_str(), errText(errno).c_str());
        return 0;
    }
    if (count) *count = queued + (s.count - s.position);
    return 1;
}

int serutilSetSpeed(int index, int baudRate) {
    if (!validIndex(index)) return 0;
    if (!isOpen(index)) {
        setError("serutilSetSpeed: COM%d is not open", index + 1);
        return 0;
    }
    Slot& s = g_slots[index];
    if (!serutilRxFlush(index)) return 0;
    unsigned current = 0;
    if (!s.device.getSpeed(current)) {
        setError("Failed to get state for %s (%s)", s.path.c_str(), errText(errno).c_str());
        return 0;
    }
    if (baudRate > 0 && current == static_cast<unsigned>(baudRate)) return 1;
    if (baudRate <= 0 || !s.device.setSpeed(static_cast<unsigned>(baudRate))) {
        setError("Failed to set control word on %s (%s)", s.path.c_str(),
                 errText(baudRate > 0 ? errno : EINVAL).c_str());
        return 0;
    }
    return 1;
}

int serutilSetRts(int index, int on) {
    return setSigState(index, TIOCM_RTS, "RTS", on);
}
int serutilSetDtr(int index, int on) {
    return setSigState(index, TIOCM_DTR, "DTR", on);
}
int serutilGetCts(int index, int* on) {
    return getSigState(index, TIOCM_CTS, "CTS", on);
}
int serutilGetDsr(int index, int* on) {
    return getSigState(index, TIOCM_DSR, "DSR", on);
}
int serutilGetRlsd(int index, int* on) {
    return getSigState(index, TIOCM_CAR, "RLSD", on);
}

int serutilPortKind(int index, int useIni) {
    if (!validIndex(index)) return 0;
    if (isOpen(index)) return g_slots[index].kind;
    if (g_slots[index].testLine) return g_slots[index].testLine->kind();
    return kindOf(index, useIni, nullptr);
}

const char* serutilLastError() {
    thread_local char copy[sizeof g_lastError];
    std::lock_guard lock(g_errorMutex);
    std::memcpy(copy, g_lastError, sizeof copy);
    return copy;
}

int serutilWaitInput(int index, double seconds) {
    if (!validIndex(index) || !isOpen(index)) return 0;
    Slot& s = g_slots[index];
    if (s.position < s.count) return 1;
    return s.device.waitReadable(seconds) ? 1 : 0;
}

int serutilWaitSent(int index, double seconds) {
    if (!validIndex(index) || !isOpen(index)) return 0;
    Slot& s = g_slots[index];
    return s.device.write(nullptr, 0, platform::monotonicSeconds() + std::max(seconds, 0.0), true) ? 1 : 0;
}

void serutilBindTestLine(int index, std::shared_ptr<platform::TestLine> line) {
    if (!validIndex(index)) return;
    g_slots[index].testLine = std::move(line);
}

void serutilResetForTests() {
    for (Slot& s : g_slots) {
        if (s.open) s.device.close();
        s.testLine.reset();
        s.open = false;
        s.kind = 0;
        s.path.clear();
        emptyBuffer(s);
        s.readFailed = false;
    }
    g_ready = false;
    std::lock_guard lock(g_errorMutex);
    g_lastError[0] = '\0';
}
