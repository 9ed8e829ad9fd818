// A wine prefix of the tests' own, with the COM ports mapped to chosen devices, and a way to
// run the Windows build in it with given input.
#pragma once

#include <chrono>
#include <map>
#include <string>
#include <vector>

struct WineRun {
    int status = -1;  // exit status, -1 when it did not end in time or died of a signal
    std::string output;
};

class WinePrefix {
  public:
    explicit WinePrefix(std::string path);

    // Creates the prefix on first use (wine's first boot is slow). False with a reason in
    // error() when it cannot be made.
    bool ensure();

    // Maps COM1-COM32: the given COM numbers to their device paths, every other one to a path
    // that does not exist, so no port can reach the machine's own serial devices. Checks the
    // links wine made before anything runs. False with error() on failure.
    bool mapPorts(const std::map<int, std::string>& comToDevice);

    // Runs a Windows program with input as its standard input; output is what it printed.
    WineRun run(const std::string& exe, const std::string& input,
                std::chrono::seconds timeout = std::chrono::seconds(120));

    const std::string& error() const { return error_; }
    static const char* noPortPath() { return "/nonexistent/sxk-test-no-port"; }

  private:
    WineRun command(const std::vector<std::string>& args, const std::string& input,
                    std::chrono::seconds timeout);
    std::string path_;
    std::string error_;
};
