/*
 * Runs each wine command as a child process with a prepared input file and one pipe for its
 * output, under a deadline. Setting up the prefix, mapping the ports and running a program all go
 * through command, so they share the same environment and timeout handling. ensure has to succeed
 * before mapPorts, and mapPorts before a run that should see the chosen devices; a failed step
 * leaves its reason in error_.
 */
#include "tests/sample/wine/WinePrefix.h"

#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <vector>

namespace fs = std::filesystem;
using Clock = std::chrono::steady_clock;

WinePrefix::WinePrefix(std::string path) : path_(std::move(path)) {}

WineRun WinePrefix::command(const std::vector<std::string>& args, const std::string& input,
                            std::chrono::seconds timeout) {
    WineRun result;
    const std::string inputFile = path_ + ".input";
    // The temporary stream is closed at the end of this statement, so the whole input is on disk
    // before the fork. A plain file also gives the child an end of input after the last byte.
    std::ofstream(inputFile, std::ios::binary) << input;
    int out[2];
    if (pipe(out) != 0) return result;
    const pid_t pid = fork();
    if (pid == 0) {
        const int in = open(inputFile.c_str(), O_RDONLY);
        dup2(in, 0);
        dup2(out[1], 1);
        dup2(out[1], 2);
        // Nothing of the test (a simulated device's terminal above all) may leak into wine.
        for (int fd = 3; fd < 1024; ++fd) close(fd);
        setenv("WINEPREFIX", path_.c_str(), 1);
        setenv("WINEDEBUG", "-all", 1);
        setenv("WINEDLLOVERRIDES", "mscoree,mshtml=", 1);  // no runtime installers on first boot
        unsetenv("DISPLAY");
        unsetenv("WAYLAND_DISPLAY");
        std::vector<char*> argv;
        for (const auto& a : args) argv.push_back(const_cast<char*>(a.c_str()));
        argv.push_back(nullptr);
        execvp(argv[0], argv.data());
        _exit(127);
    }
    // The parent must drop its copy of the write end, or read would never report end of file.
    close(out[1]);
    const auto end = Clock::now() + timeout;
    bool open = true;
    while (open && Clock::now() < end) {
        struct pollfd pfd = {out[0], POLLIN, 0};
        // The short poll brings the loop back to the deadline check even when the child prints
        // nothing.
        if (poll(&pfd, 1, 200) <= 0) continue;
        char buf[4096];
        const ssize_t n = read(out[0], buf, sizeof buf);
        if (n <= 0) {
            open = false;
        } else {
            result.output.append(buf, static_cast<size_t>(n));
        }
    }
    close(out[0]);
    int status = 0;
    // open is still true only when the deadline passed before the output ended. The child is then
    // killed, and status keeps its -1 even though the output so far is returned.
    if (open) kill(pid, SIGKILL);
    waitpid(pid, &status, 0);
    if (!open && WIFEXITED(status)) result.status = WEXITSTATUS(status);
    return result;
}

bool WinePrefix::ensure() {
    if (fs::exists(path_ + "/system.reg") && fs::exists(path_ + "/drive_c")) return true;
    fs::create_directories(fs::path(path_).parent_path());
    const WineRun boot = command({"wineboot", "-i"}, "", std::chrono::seconds(600));
    // Waits for the wine server to end, so that system.reg has been written before the check below
    // looks for it.
    command({"wineserver", "-w"}, "", std::chrono::seconds(60));
    if (!fs::exists(path_ + "/system.reg")) {
        error_ = "wineboot -i did not make the prefix: " + boot.output;
        return false;
    }
    return true;
}

bool WinePrefix::mapPorts(const std::map<int, std::string>& comToDevice) {
    const std::string regFile = path_ + ".ports.reg";
    {
        // The inner scope closes the stream, so the file is complete before reg import reads it.
        std::ofstream reg(regFile);
        reg << "REGEDIT4\n\n[HKEY_LOCAL_MACHINE\\Software\\Wine\\Ports]\n";
        // All 32 entries are written on each call, which also overwrites what an earlier test
        // mapped. With only 5 given, COM5 gets its device and the other 31 get noPortPath().
        for (int com = 1; com <= 32; ++com) {
            auto it = comToDevice.find(com);
            reg << "\"COM" << com << "\"=\"" << (it != comToDevice.end() ? it->second : noPortPath())
                << "\"\n";
        }
    }
    const WineRun import = command({"wine", "reg", "import", regFile}, "", std::chrono::seconds(120));
    // Wine makes its port links when it starts: let it end (which saves the registry), then
    // start it once with nothing that opens a port, and look at the links before the
    // program under test runs.
    command({"wineserver", "-w"}, "", std::chrono::seconds(60));
    command({"wine", "cmd", "/c", "exit"}, "", std::chrono::seconds(120));
    for (int com = 1; com <= 32; ++com) {
        auto it = comToDevice.find(com);
        const std::string want = it != comToDevice.end() ? it->second : noPortPath();
        std::error_code ec;
        const fs::path link = fs::read_symlink(path_ + "/dosdevices/com" + std::to_string(com), ec);
        // A missing link sets ec and a stale one differs from want; either stops the test before a
        // program can open the wrong device.
        if (ec || link.string() != want) {
            error_ = "COM" + std::to_string(com) + " maps to '" + link.string() + "', not '" + want +
                     "' (reg import said: " + import.output + ")";
            return false;
        }
    }
    return true;
}

WineRun WinePrefix::run(const std::string& exe, const std::string& input, std::chrono::seconds timeout) {
    return command({"wine", exe}, input, timeout);
}
