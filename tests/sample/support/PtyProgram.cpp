/*
 * Forks a child onto a new pseudo-terminal and drives it from the master side on the caller's own
 * thread. Nothing reads in the background: output is collected only while waitFor or waitExit
 * calls pump, which appends to output_ and then lets reap record the child's end. Both waits work
 * in slices of 50 ms, so they notice an exit or a passed deadline soon.
 */
#include "tests/sample/support/PtyProgram.h"

#include <fcntl.h>
#include <poll.h>
#include <pty.h>
#include <signal.h>
#include <sys/wait.h>
#include <termios.h>
#include <unistd.h>

#include <cerrno>
#include <cstdlib>
#include <stdexcept>

using Clock = std::chrono::steady_clock;

PtyProgram::PtyProgram(const std::string& path, const std::map<std::string, std::string>& env) {
    struct winsize ws = {};
    ws.ws_row = 40;
    ws.ws_col = 100;
    pid_ = forkpty(&master_, nullptr, nullptr, &ws);
    if (pid_ < 0) throw std::runtime_error("forkpty failed");
    if (pid_ == 0) {
        // The program must not inherit the test's descriptors: a device's terminal held open
        // by it could never hang up.
        for (int fd = 3; fd < 1024; ++fd) close(fd);
        for (const auto& [name, value] : env) setenv(name.c_str(), value.c_str(), 1);
        execl(path.c_str(), path.c_str(), static_cast<char*>(nullptr));
        // Reached only when execl fails. _exit skips the exit handlers and buffered streams copied
        // from the test process, and waitExit then reports 127.
        _exit(127);
    }
    // Our own hold on the terminal keeps its settings readable after the program ends.
    slave_ = open(ptsname(master_), O_RDWR | O_NOCTTY);
}

PtyProgram::~PtyProgram() {
    // Once reaped, the pid may belong to another process, so the signal goes out only while the
    // child is unreaped. The waitpid after it leaves no zombie.
    if (!exited_ && pid_ > 0) {
        kill(pid_, SIGKILL);
        waitpid(pid_, nullptr, 0);
    }
    if (slave_ >= 0) close(slave_);
    if (master_ >= 0) close(master_);
}

void PtyProgram::reap() {
    int status = 0;
    // waitpid gives 0 while the child still runs, so the fields below are written once, at its
    // end.
    if (exited_ || waitpid(pid_, &status, WNOHANG) != pid_) return;
    exited_ = true;
    exitStatus_ = WIFEXITED(status) ? WEXITSTATUS(status) : -1;
    termSignal_ = WIFSIGNALED(status) ? WTERMSIG(status) : 0;
}

bool PtyProgram::pump(std::chrono::milliseconds wait) {
    struct pollfd pfd = {master_, POLLIN, 0};
    bool got = false;
    if (poll(&pfd, 1, static_cast<int>(wait.count())) > 0 && (pfd.revents & POLLIN)) {
        char buf[4096];
        ssize_t n = read(master_, buf, sizeof buf);
        if (n > 0) {
            output_.append(buf, static_cast<size_t>(n));
            got = true;
        }
    }
    reap();
    return got;
}

bool PtyProgram::waitFor(const std::string& text, std::chrono::milliseconds timeout) {
    const auto end = Clock::now() + timeout;
    for (;;) {
        size_t at = output_.find(text, mark_);
        if (at != std::string::npos) {
            // A later wait cannot match the same text again: "Choice: " found at 10 moves the mark
            // to 18.
            mark_ = at + text.size();
            return true;
        }
        if (Clock::now() >= end) return false;
        // Once the program has ended, only what it left in the terminal can still come.
        if (!pump(std::chrono::milliseconds(50)) && exited_ && output_.find(text, mark_) == std::string::npos)
            return false;
    }
}

void PtyProgram::type(const std::string& text) {
    size_t done = 0;
    while (done < text.size()) {
        ssize_t n = write(master_, text.data() + done, text.size() - done);
        if (n < 0 && errno == EINTR) continue;
        if (n <= 0) return;
        done += static_cast<size_t>(n);
    }
}

void PtyProgram::endInput() {
    struct termios tio;
    char eof = 4;
    if (tcgetattr(master_, &tio) == 0) eof = static_cast<char>(tio.c_cc[VEOF]);
    type(std::string(1, eof));
}

int PtyProgram::waitExit(std::chrono::milliseconds timeout) {
    const auto end = Clock::now() + timeout;
    while (!exited_ && Clock::now() < end) pump(std::chrono::milliseconds(50));
    // The exit can be recorded while output is still in the terminal, so pump without waiting
    // until a call brings nothing.
    while (pump(std::chrono::milliseconds(0))) {
    }
    return exited_ ? exitStatus_ : -1;
}

void PtyProgram::signal(int sig) {
    kill(pid_, sig);
}

bool PtyProgram::terminalInLineMode() const {
    struct termios tio;
    if (tcgetattr(slave_ >= 0 ? slave_ : master_, &tio) != 0) return false;
    // All three flags must be set; a program that left only ECHO off fails this.
    return (tio.c_lflag & (ICANON | ECHO | ISIG)) == (ICANON | ECHO | ISIG);
}
