// Runs a program on a pseudo-terminal, as a user at a terminal would: what it prints is
// collected, keys and lines are typed into it. Every wait is bounded.
#pragma once

#include <sys/types.h>

#include <chrono>
#include <map>
#include <string>
#include <vector>

class PtyProgram {
  public:
    // Starts path with the given extra environment variables.
    PtyProgram(const std::string& path, const std::map<std::string, std::string>& env);
    ~PtyProgram();
    PtyProgram(const PtyProgram&) = delete;
    PtyProgram& operator=(const PtyProgram&) = delete;

    // Waits until text appears in the output after the mark; on success moves the mark
    // past it. False when the time is up or the program ended without printing it.
    bool waitFor(const std::string& text, std::chrono::milliseconds timeout = std::chrono::seconds(20));

    // Types text (a line needs its "\r" or "\n").
    void type(const std::string& text);

    // Closes the terminal's input, as Ctrl-D at the start of a line does.
    void endInput();

    // Waits for the program to end; its exit status, or -1 (timeout or killed by a signal).
    int waitExit(std::chrono::milliseconds timeout = std::chrono::seconds(20));
    // The signal that ended the program, 0 if none.
    int termSignal() const { return termSignal_; }

    void signal(int sig);
    pid_t pid() const { return pid_; }

    // Everything printed so far, and what follows the mark.
    const std::string& output() const { return output_; }
    std::string sinceMark() const { return output_.substr(mark_); }
    // Moves the mark to the end of the output so far.
    void skip() { mark_ = output_.size(); }

    // Terminal settings as the program left them (read from the terminal's own side).
    bool terminalInLineMode() const;

  private:
    // Collects output for up to wait; true when some came.
    bool pump(std::chrono::milliseconds wait);
    void reap();

    pid_t pid_ = -1;
    int master_ = -1;
    int slave_ = -1;
    std::string output_;
    size_t mark_ = 0;
    bool exited_ = false;
    int exitStatus_ = -1;
    int termSignal_ = 0;
};
