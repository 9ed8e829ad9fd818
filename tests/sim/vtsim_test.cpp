// vtsim as a technician runs it: chips named in the port folders, answering, gone when stopped.

#include <gtest/gtest.h>

#include <signal.h>
#include <spawn.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <cstdio>
#include <string>
#include <thread>
#include <vector>

#include "devlib/serutil.h"
#include "devlib/vsdp/vsdpframes.h"
#include "tests/support/envguard.h"
#include "tests/support/tempdir.h"

extern char** environ;

namespace {

// Owns the child process and the read end of its output pipe. The destructor stops the child, so a
// failed assertion leaves no simulator running.
struct Vtsim {
    pid_t pid = -1;
    FILE* out = nullptr;
    std::vector<std::string> lines;

    bool start(const std::vector<std::string>& args) {
        const char* bin = std::getenv("TB_BINARY_DIR");
        if (!bin) return false;
        const std::string path = std::string(bin) + "/sim/vtsim";
        int pipefd[2];
        if (pipe(pipefd) != 0) return false;
        posix_spawn_file_actions_t actions;
        posix_spawn_file_actions_init(&actions);
        posix_spawn_file_actions_adddup2(&actions, pipefd[1], 1);
        posix_spawn_file_actions_addclose(&actions, pipefd[0]);
        // The argument list only borrows the strings' memory, so path and args must outlive the
        // spawn call. The null pointer at the end is required.
        std::vector<char*> argv{const_cast<char*>(path.c_str())};
        for (const auto& a : args) argv.push_back(const_cast<char*>(a.c_str()));
        argv.push_back(nullptr);
        const int rc = posix_spawn(&pid, path.c_str(), &actions, nullptr, argv.data(), environ);
        posix_spawn_file_actions_destroy(&actions);
        // The parent must give up its own write end. Otherwise fgets would never see the end of
        // the output when the child exits early, and a start with refused options would hang.
        close(pipefd[1]);
        if (rc != 0) return false;
        out = fdopen(pipefd[0], "r");
        char line[512];
        while (std::fgets(line, sizeof line, out)) {  // vtsim prints "ready" once its chips run
            lines.emplace_back(line);
            if (lines.back() == "ready\n") return true;
        }
        // The output ended without "ready". The pid is kept, so stop() can still collect the exit
        // status.
        return false;
    }
    // Returns the raw wait status, or -1 if there is no child. Resetting both members makes a
    // second call, such as the destructor's, do nothing.
    int stop() {
        int status = -1;
        if (pid > 0) {
            kill(pid, SIGTERM);
            waitpid(pid, &status, 0);
        }
        if (out) fclose(out);
        pid = -1;
        out = nullptr;
        return status;
    }
    ~Vtsim() { stop(); }
};

bool exists(const std::string& path) {
    struct stat st {};
    // lstat looks at the link itself, so a link left behind after its target has gone still counts
    // as existing.
    return lstat(path.c_str(), &st) == 0;
}

// Index is the port number less one, so 3 means COM4. Returns at most n bytes, and fewer if 2
// seconds pass first.
std::vector<uint8_t> askCom(int index, const VsdpFrame& f, size_t n) {
    serutilSendBuffer(index, f.data(), f.size(), 0);
    std::vector<uint8_t> got;
    const auto end = std::chrono::steady_clock::now() + std::chrono::seconds(2);
    while (got.size() < n && std::chrono::steady_clock::now() < end) {
        uint8_t buf[64];
        int count = 0;
        serutilRead(index, buf, static_cast<int>(n - got.size()), &count);
        got.insert(got.end(), buf, buf + count);
        if (count == 0) std::this_thread::sleep_for(std::chrono::milliseconds(1));
    }
    return got;
}

TEST(Vtsim, NamesItsChipsAsPortsAndRemovesThemWhenStopped) {
    tbtest::TempDir com, usb;
    // Must be set before the start, because the child inherits this environment and gets no
    // --comdir here.
    tbtest::EnvGuard comdir("VT_COMDIR", com.path());
    Vtsim v;
    ASSERT_TRUE(v.start(
        {"--chips", "2", "--devdir", usb.path(), "--com", "3", "--address", "2", "--baud", "230400"}));
    // One line for each of the two chips, then "ready".
    EXPECT_EQ(v.lines.size(), 3u);
    EXPECT_TRUE(exists(com.file("COM3")));
    EXPECT_TRUE(exists(com.file("COM4")));
    EXPECT_TRUE(exists(usb.file("ttyUSB0")));
    EXPECT_TRUE(exists(usb.file("ttyUSB1")));
    ASSERT_EQ(serutilOpen(3, 230400, 0), 1) << serutilLastError();  // COM4
    // The echo carries the address in its upper four bits: address 2 gives 0x20.
    EXPECT_EQ(askCom(3, vsdpPing(2), 1), std::vector<uint8_t>{0x20});
    serutilResetForTests();
    const int status = v.stop();
    // The child must handle SIGTERM and exit with 0; being killed by the signal would fail
    // WIFEXITED.
    EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0) << status;
    EXPECT_FALSE(exists(com.file("COM3")));
    EXPECT_FALSE(exists(usb.file("ttyUSB1")));
}

TEST(Vtsim, FaultsFromTheCommandLine) {
    tbtest::TempDir com;
    Vtsim v;
    ASSERT_TRUE(v.start({"--comdir", com.path(), "--fault", "wrong-echo=1", "--fault", "delay-ms=20"}));
    tbtest::EnvGuard comdir("VT_COMDIR", com.path());
    ASSERT_EQ(serutilOpen(0, 115200, 0), 1) << serutilLastError();
    // The fault is good for one reply: the first ping to address 0 gets 0x10, the echo of address
    // 1, and the second gets the right 0x00. The 20 ms delay fits well within askCom's 2 seconds.
    EXPECT_EQ(askCom(0, vsdpPing(0), 1), std::vector<uint8_t>{0x10}) << "another address's echo";
    EXPECT_EQ(askCom(0, vsdpPing(0), 1), std::vector<uint8_t>{0x00});
    serutilResetForTests();
}

TEST(Vtsim, RefusesOptionsOutOfRange) {
    for (const std::vector<std::string>& args : std::vector<std::vector<std::string>>{
             {"--baud", "12345"}, {"--address", "9"}, {"--fault", "nonsense"}, {"--bogus"}}) {
        Vtsim v;
        // start() fails because the output ends before "ready"; the exit status of 2 then tells a
        // refusal from a crash or a program that could not be launched.
        EXPECT_FALSE(v.start(args)) << args[0];
        const int status = v.stop();
        EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 2) << args[0];
    }
}

}  // namespace
