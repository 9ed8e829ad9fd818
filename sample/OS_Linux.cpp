// Linux build of the OS layer: POSIX terminal interface for the serial ports and the
// keyboard, ANSI escape sequences for the screen.
#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <termios.h>
#include <unistd.h>

#include <atomic>
#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <ctime>
#include <initializer_list>
#include <string>

#include "sample/OS.h"

namespace {

struct ComPort {
    char path[100];
    int fd;  // -1 when closed: 0 is a valid descriptor when standard input was closed
};

ComPort _comPort[OS_COM_PORT_COUNT] = {};
bool _comPortInit = false;

ComPort* _comPortGet(int n) {
    if (n < 0 || n >= OS_COM_PORT_COUNT) {
        osErrorDisplay("Supplied port number is out of range");
        return nullptr;
    }
    if (!_comPortInit) {
        for (auto& p : _comPort) p.fd = -1;
        _comPortInit = true;
    }
    return &_comPort[n];
}

ComPort* _openPortGet(int n) {
    ComPort* p = _comPortGet(n);
    if (p && p->fd < 0) {
        osErrorDisplay("Port is not open");
        return nullptr;
    }
    return p;
}

speed_t _speedOf(int rate) {
    switch (rate) {
        case 9600:
            return B9600;
        case 19200:
            return B19200;
        case 38400:
            return B38400;
        case 115200:
            return B115200;
        case 230400:
            return B230400;
        case 460800:
            return B460800;
        case 921600:
            return B921600;
        default:
            return 0;
    }
}

// Key poll state: the settings found at the first poll and the poll's own copy.
struct termios _kbSaved;
struct termios _kbPoll;
bool _kbHaveSaved = false;             // _kbSaved holds the settings to give back
volatile sig_atomic_t _kbChanged = 0;  // the poll's copy is applied now
bool _kbIsTerminal = false;
bool _kbInit = false;

void _restoreTerminal() {
    if (_kbHaveSaved && _kbChanged) {
        tcsetattr(STDIN_FILENO, TCSANOW, &_kbSaved);
        std::atomic_signal_fence(std::memory_order_seq_cst);
        _kbChanged = 0;
    }
}

// Marked before the poll's settings are applied, never after: a signal that lands between the
// two would otherwise find them applied and unmarked, and leave the terminal without echo.
// Restoring settings that were not yet changed does no harm.
void _markPollSettings() {
    _kbChanged = 1;
    std::atomic_signal_fence(std::memory_order_seq_cst);
}

// A signal must not leave the user's terminal without echo: restore, then die of it.
void _onFatalSignal(int sig) {
    _restoreTerminal();
    signal(sig, SIG_DFL);
    raise(sig);
}

void _kbSetUp() {
    _kbInit = true;
    _kbIsTerminal = tcgetattr(STDIN_FILENO, &_kbSaved) == 0;
    if (!_kbIsTerminal) return;
    _kbHaveSaved = true;
    _kbPoll = _kbSaved;
    _kbPoll.c_lflag &= ~(ICANON | ECHO | ISIG);
    _kbPoll.c_cc[VMIN] = 1;
    _kbPoll.c_cc[VTIME] = 0;
    atexit(osConsoleRestore);
    for (int sig : {SIGINT, SIGTERM, SIGHUP, SIGQUIT, SIGPIPE}) {
        struct sigaction sa = {};
        sa.sa_handler = _onFatalSignal;
        sigemptyset(&sa.sa_mask);
        sigaction(sig, &sa, nullptr);
    }
    _markPollSettings();
    tcsetattr(STDIN_FILENO, TCSANOW, &_kbPoll);
}

bool _hungUp(int fd) {
    struct pollfd pfd = {fd, POLLIN, 0};
    return poll(&pfd, 1, 0) == 1 && (pfd.revents & (POLLHUP | POLLERR | POLLNVAL));
}

void _writeStdout(const char* text, size_t len) {
    // What printf has buffered must reach the screen before the cursor moves.
    fflush(stdout);
    while (len > 0) {
        ssize_t n = write(STDOUT_FILENO, text, len);
        if (n < 0 && errno == EINTR) continue;
        if (n <= 0) return;
        text += n;
        len -= static_cast<size_t>(n);
    }
}

}  // namespace

int osErrorDisplay(const char* msg) {
    printf("%s\n\n", msg ? msg : "Unknown error occurred");
    return 1;
}

int osComPortOpen(int n) {
    ComPort* p = _comPortGet(n);
    if (!p) return 0;
    osComPortClose(n);
    const char* dir = getenv("SXK_DEV_DIR");
    if (!dir || !*dir) dir = "/dev";
    int len = n < 16 ? snprintf(p->path, sizeof p->path, "%s/ttyS%d", dir, n)
                     : snprintf(p->path, sizeof p->path, "%s/ttyUSB%d", dir, n - 16);
    if (len < 0 || len >= static_cast<int>(sizeof p->path)) {
        // A cut path would name another device. Said once per folder, not for every port tried.
        static std::string reported;
        if (reported != dir) {
            reported = dir;
            std::string message = "Cannot open serial ports: device path longer than " +
                                  std::to_string(sizeof p->path - 1) + " characters under " + dir;
            osErrorDisplay(message.c_str());
        }
        return 0;
    }
    int fd = open(p->path, O_RDWR | O_NOCTTY | O_NONBLOCK | O_CLOEXEC);
    if (fd < 0) return 0;
    p->fd = fd;
    return 1;
}

int osComPortClose(int n) {
    ComPort* p = _comPortGet(n);
    if (!p) return 0;
    if (p->fd >= 0) {
        close(p->fd);
        p->fd = -1;
    }
    return 1;
}

int osComPortRateUsable(int n, int rate) {
    if (!_openPortGet(n)) return 0;
    if (_speedOf(rate) == 0) {
        osErrorDisplay("Unsupported rate specified");
        return 0;
    }
    return 1;
}

int osComPortSetRate(int n, int rate) {
    ComPort* p = _openPortGet(n);
    if (!p) return 0;
    struct termios tio;
    if (tcgetattr(p->fd, &tio) != 0) return 0;
    speed_t speed = _speedOf(rate);
    if (speed == 0) {
        osErrorDisplay("Unsupported rate specified");
        return 0;
    }
    tio.c_iflag = IGNBRK | IGNPAR;
    tio.c_oflag = 0;
    tio.c_cflag = CS8 | CREAD | CLOCAL | HUPCL;
    tio.c_lflag = 0;
    tio.c_cc[VMIN] = 0;
    tio.c_cc[VTIME] = 0;
    tio.c_cc[VERASE] = 0;
    tio.c_cc[VKILL] = 0;
    tio.c_cc[VEOL] = 0;
    tio.c_cc[VEOL2] = 0;
    cfsetispeed(&tio, speed);
    cfsetospeed(&tio, speed);
    if (tcsetattr(p->fd, TCSANOW, &tio) != 0) return 0;
    tcflush(p->fd, TCIFLUSH);
    return 1;
}

int osComPortFlush(int n) {
    ComPort* p = _openPortGet(n);
    if (!p) return 0;
    if (tcflush(p->fd, TCIFLUSH) != 0) {
        osErrorDisplay("Failed to flush serial port");
        return 0;
    }
    return 1;
}

int osComPortRead(int n, void* buf, int count, int* got) {
    *got = 0;
    ComPort* p = _openPortGet(n);
    if (!p) return 0;
    auto* out = static_cast<unsigned char*>(buf);
    while (*got < count) {
        ssize_t r = read(p->fd, out + *got, static_cast<size_t>(count - *got));
        if (r > 0) {
            *got += static_cast<int>(r);
            continue;
        }
        if (r < 0 && errno == EINTR) continue;
        if (r < 0 && errno != EAGAIN && errno != EWOULDBLOCK) break;
        // A raw port reads 0 bytes both when nothing is waiting and when the device has
        // hung up; only the hang-up is a failure, since no byte can ever come again.
        if (_hungUp(p->fd)) break;
        return 1;
    }
    if (*got < count) {
        osErrorDisplay("Read failed");
        return 0;
    }
    return 1;
}

int osComPortWrite(int n, const void* data, int len) {
    ComPort* p = _openPortGet(n);
    if (!p) return 0;
    ssize_t w;
    do {
        w = write(p->fd, data, static_cast<size_t>(len));
    } while (w < 0 && errno == EINTR);
    if (w != len) {
        osErrorDisplay("Write to serial port failed");
        return 0;
    }
    return 1;
}

unsigned int osTimeGet() {
    // Monotonic, so time-outs survive the wall clock being set.
    static time_t start = -1;
    struct timespec now;
    clock_gettime(CLOCK_MONOTONIC, &now);
    if (start < 0) start = now.tv_sec;
    return static_cast<unsigned int>((now.tv_sec - start) * 1000 + now.tv_nsec / 1000000);
}

unsigned int osTimeGetElapsed(unsigned int t) {
    unsigned int now = osTimeGet();
    return now < t ? now : now - t;
}

int osTimeWait(int ms) {
    if (ms <= 0) return 1;
    struct timespec d = {ms / 1000, (ms % 1000) * 1000000L};
    while (nanosleep(&d, &d) != 0 && errno == EINTR) {
    }
    return 1;
}

int osKbhit() {
    if (!_kbInit) _kbSetUp();
    unsigned char key;
    if (!_kbIsTerminal) {
        // Not a terminal (a pipe or a file): never block; input that has ended counts as
        // a key, since no key can come any more.
        struct pollfd pfd = {STDIN_FILENO, POLLIN, 0};
        if (poll(&pfd, 1, 0) <= 0) return 0;
        return read(STDIN_FILENO, &key, 1) >= 0 ? 1 : 0;
    }
    _kbPoll.c_cc[VMIN] = 0;
    _markPollSettings();
    tcsetattr(STDIN_FILENO, TCSANOW, &_kbPoll);
    ssize_t r = read(STDIN_FILENO, &key, 1);
    _kbPoll.c_cc[VMIN] = 1;
    tcsetattr(STDIN_FILENO, TCSANOW, &_kbPoll);
    if (r == 1) {
        _restoreTerminal();
        return 1;
    }
    return 0;
}

void osInputDiscard() {
    // In line mode a read takes one line at a time, so the terminal holds whatever follows it.
    if (isatty(STDIN_FILENO)) tcflush(STDIN_FILENO, TCIFLUSH);
}

void osConsoleHome() {
    _writeStdout("\x1b[H", 3);
}

void osConsoleClear() {
    _writeStdout("\x1b[H\x1b[2J", 7);
}

void osConsoleRestore() {
    _restoreTerminal();
}
