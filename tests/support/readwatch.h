#pragma once
// Watches a folder for the files whose bytes are read in it (fanotify's access events), for a
// test that a tool never reads back what it stored. Only root can watch; elsewhere it says why
// not, for GTEST_SKIP.
#include <set>
#include <string>

namespace tbtest {

class ReadWatch {
  public:
    explicit ReadWatch(const std::string& folder);
    ~ReadWatch();
    ReadWatch(const ReadWatch&) = delete;
    ReadWatch& operator=(const ReadWatch&) = delete;

    bool made() const { return why_.empty(); }
    // Why no watch could be made; empty when it was.
    const std::string& why() const { return why_; }
    // The names (within the folder) of the files read since the watch was made. A read is
    // reported before it returns, so what a call read is here once the call has returned.
    std::set<std::string> filesRead();

  private:
    int fd_ = -1;
    std::string why_;
    std::set<std::string> read_;
};

}  // namespace tbtest
