// Windows build of the OS layer: Win32 communications for the serial ports, the
// performance counter for the clock and Win32 console functions for the screen.
#include <conio.h>
#include <windows.h>

#include <cstdio>

#include "sample/OS.h"

namespace {

struct ComPort {
    char path[100];
    // CreateFileA signals failure with INVALID_HANDLE_VALUE, not null, so only a handle that
    // passed that test may be stored here.
    HANDLE handle;  // null when closed
};

ComPort _comPort[OS_COM_PORT_COUNT] = {};

// Prints the system's message for the last error; it ends with its own line break.
void _printSystemError() {
    char text[512] = "";
    // Read before FormatMessageA, whose own failure would replace the code that the fallback text
    // has to show.
    const DWORD code = GetLastError();
    if (!FormatMessageA(FORMAT_MESSAGE_FROM_SYSTEM | FORMAT_MESSAGE_IGNORE_INSERTS, nullptr, code,
                        MAKELANGID(LANG_NEUTRAL, SUBLANG_DEFAULT), text, sizeof text, nullptr)) {
        snprintf(text, sizeof text, "error %lu\n", static_cast<unsigned long>(code));
    }
    printf("%s", text);
}

void _failWithSystemText(const char* msg) {
    osErrorDisplay(msg);
    _printSystemError();
}

// Gives the slot whether the port is open or closed, which osComPortOpen and osComPortClose need;
// calls that use the handle go through _openPortGet instead.
ComPort* _comPortGet(int n) {
    if (n < 0 || n >= OS_COM_PORT_COUNT) {
        osErrorDisplay("Supplied port number is out of range");
        return nullptr;
    }
    return &_comPort[n];
}

ComPort* _openPortGet(int n) {
    ComPort* p = _comPortGet(n);
    if (p && !p->handle) {
        osErrorDisplay("Port is not open");
        return nullptr;
    }
    return p;
}

// Fields not named here keep what GetCommState returned, so dcb must be filled from the port
// first.
void _applyLineSettings(DCB& dcb, int rate) {
    dcb.BaudRate = static_cast<DWORD>(rate);
    dcb.fBinary = TRUE;
    dcb.ByteSize = 8;
    dcb.Parity = NOPARITY;
    dcb.StopBits = ONESTOPBIT;
    dcb.fDtrControl = DTR_CONTROL_ENABLE;
    dcb.fRtsControl = RTS_CONTROL_ENABLE;
    dcb.fOutxCtsFlow = FALSE;
    dcb.fOutxDsrFlow = FALSE;
    // With XON/XOFF on, the driver would take the bytes 0x11 and 0x13 as flow control, and binary
    // packets may contain them.
    dcb.fOutX = FALSE;
    dcb.fInX = FALSE;
    dcb.fDsrSensitivity = FALSE;
    // If TRUE, one framing or overrun error would block reads and writes until ClearCommError is
    // called, which this layer never does.
    dcb.fAbortOnError = FALSE;
}

// The console output handle, opened at the first use; a failed open is not retried.
HANDLE _console() {
    static HANDLE console = nullptr;
    static bool tried = false;
    if (!tried) {
        tried = true;
        // CONOUT$ reaches the console even when standard output is redirected. Read access is
        // needed as well, for GetConsoleScreenBufferInfo in osConsoleClear.
        HANDLE h = CreateFileA("CONOUT$", GENERIC_READ | GENERIC_WRITE, FILE_SHARE_READ | FILE_SHARE_WRITE,
                               nullptr, OPEN_EXISTING, 0, nullptr);
        console = h == INVALID_HANDLE_VALUE ? nullptr : h;
    }
    if (!console) _failWithSystemText("Unable to open console");
    return console;
}

}  // namespace

int osErrorDisplay(const char* msg) {
    printf("%s\n", msg ? msg : "Unknown error occurred");
    return 1;
}

int osComPortOpen(int n) {
    ComPort* p = _comPortGet(n);
    if (!p) return 0;
    osComPortClose(n);
    // Index 0 is COM1 and index 31 is COM32. The device prefix is required from COM10 upward,
    // where the bare name does not open.
    snprintf(p->path, sizeof p->path, "\\\\.\\COM%d", n + 1);
    HANDLE h = CreateFileA(p->path, GENERIC_READ | GENERIC_WRITE, 0, nullptr, OPEN_EXISTING, 0, nullptr);
    if (h == INVALID_HANDLE_VALUE) return 0;
    COMMTIMEOUTS timeouts;
    if (!GetCommTimeouts(h, &timeouts)) {
        _failWithSystemText("Failed to get timeouts for serial port");
        CloseHandle(h);
        return 0;
    }
    // Reads return at once with what has arrived; a write may take 10 ms a byte plus 100 ms.
    timeouts.ReadIntervalTimeout = MAXDWORD;
    // MAXDWORD above together with these two zeros is the Win32 combination for a read that does
    // not wait; change one and osComPortRead can block.
    timeouts.ReadTotalTimeoutMultiplier = 0;
    timeouts.ReadTotalTimeoutConstant = 0;
    // A 3-byte frame gets at most 3 * 10 + 100 = 130 ms.
    timeouts.WriteTotalTimeoutMultiplier = 10;
    timeouts.WriteTotalTimeoutConstant = 100;
    if (!SetCommTimeouts(h, &timeouts)) {
        _failWithSystemText("Failed to set timeouts for serial port");
        CloseHandle(h);
        return 0;
    }
    // Stored only after the timeouts are set, so a failed open leaves the port marked closed.
    p->handle = h;
    return 1;
}

int osComPortClose(int n) {
    ComPort* p = _comPortGet(n);
    if (!p) return 0;
    if (p->handle) {
        CloseHandle(p->handle);
        p->handle = nullptr;
    }
    return 1;
}

int osComPortSetRate(int n, int rate) {
    ComPort* p = _openPortGet(n);
    if (!p) return 0;
    DCB dcb = {};
    dcb.DCBlength = sizeof dcb;
    if (!GetCommState(p->handle, &dcb)) {
        _failWithSystemText("Failed to get state for serial port");
        return 0;
    }
    _applyLineSettings(dcb, rate);
    // A refused rate gives 0 without a message, so sxOpen can go on to its next rate.
    return SetCommState(p->handle, &dcb) ? 1 : 0;
}

int osComPortRateUsable(int n, int rate) {
    ComPort* p = _openPortGet(n);
    if (!p) return 0;
    DCB old = {};
    old.DCBlength = sizeof old;
    if (!GetCommState(p->handle, &old)) {
        _failWithSystemText("Failed to get state for serial port");
        return 0;
    }
    // Only the driver knows which rates it takes: try the rate, then put the old state back.
    DCB trial = old;
    _applyLineSettings(trial, rate);
    const bool usable = SetCommState(p->handle, &trial) != 0;
    SetCommState(p->handle, &old);
    if (!usable) {
        osErrorDisplay("Unsupported rate specified");
        return 0;
    }
    return 1;
}

int osComPortFlush(int n) {
    ComPort* p = _openPortGet(n);
    if (!p) return 0;
    if (!PurgeComm(p->handle, PURGE_RXCLEAR)) {
        _failWithSystemText("Failed to flush serial port");
        return 0;
    }
    return 1;
}

int osComPortRead(int n, void* buf, int count, int* got) {
    *got = 0;
    ComPort* p = _openPortGet(n);
    if (!p) return 0;
    DWORD read = 0;
    // One call is enough: with the timeouts set in osComPortOpen it returns what has arrived, and
    // an empty port counts as success with 0 bytes.
    const BOOL ok = ReadFile(p->handle, buf, static_cast<DWORD>(count), &read, nullptr);
    *got = static_cast<int>(read);
    if (!ok) {
        _failWithSystemText("Read from serial port failed");
        return 0;
    }
    return 1;
}

int osComPortWrite(int n, const void* data, int len) {
    ComPort* p = _openPortGet(n);
    if (!p) return 0;
    DWORD written = 0;
    // A write that runs into its timeout can succeed with fewer bytes, so the count is checked
    // too.
    if (!WriteFile(p->handle, data, static_cast<DWORD>(len), &written, nullptr) ||
        written != static_cast<DWORD>(len)) {
        _failWithSystemText("Write to serial port failed");
        return 0;
    }
    return 1;
}

unsigned int osTimeGet() {
    static LARGE_INTEGER start = {};
    static LARGE_INTEGER frequency = {};
    LARGE_INTEGER now;
    QueryPerformanceCounter(&now);
    if (frequency.QuadPart == 0) {
        QueryPerformanceFrequency(&frequency);
        start = now;
    }
    // The difference is divided by the counts per millisecond: at 10,000,000 counts a second,
    // 25,000,000 counts / 10,000 = 2500 ms.
    return static_cast<unsigned int>((now.QuadPart - start.QuadPart) / (frequency.QuadPart / 1000));
}

unsigned int osTimeGetElapsed(unsigned int t) {
    const unsigned int now = osTimeGet();
    return now < t ? now : now - t;
}

int osTimeWait(int ms) {
    // A negative ms must not reach the cast: -1 would become 4294967295, which Sleep takes as
    // INFINITE.
    Sleep(ms > 0 ? static_cast<DWORD>(ms) : 0);
    return 1;
}

int osKbhit() {
    return _kbhit() ? 1 : 0;
}

void osInputDiscard() {
    HANDLE input = GetStdHandle(STD_INPUT_HANDLE);
    DWORD mode = 0;
    // GetConsoleMode succeeds only on a console handle, which is how a pipe or file is told apart
    // and kept.
    if (input != INVALID_HANDLE_VALUE && GetConsoleMode(input, &mode)) FlushConsoleInputBuffer(input);
}

void osConsoleHome() {
    fflush(stdout);
    HANDLE console = _console();
    if (!console) return;
    if (!SetConsoleCursorPosition(console, COORD{0, 0})) osErrorDisplay("Console access failed");
}

void osConsoleClear() {
    fflush(stdout);
    HANDLE console = _console();
    if (!console) return;
    CONSOLE_SCREEN_BUFFER_INFO info;
    DWORD written = 0;
    const COORD origin = {0, 0};
    if (!GetConsoleScreenBufferInfo(console, &info)) {
        osErrorDisplay("Console access failed");
        return;
    }
    // The whole buffer is covered, scrollback included, not just the visible window: 120 columns
    // by 300 rows gives 36000 cells.
    const DWORD cells = static_cast<DWORD>(info.dwSize.X) * static_cast<DWORD>(info.dwSize.Y);
    if (!FillConsoleOutputCharacterA(console, ' ', cells, origin, &written) ||
        !FillConsoleOutputAttribute(console, info.wAttributes, cells, origin, &written) ||
        !SetConsoleCursorPosition(console, origin)) {
        osErrorDisplay("Console access failed");
    }
}

// The key poll changes no console mode, so there is nothing to give back.
void osConsoleRestore() {}
