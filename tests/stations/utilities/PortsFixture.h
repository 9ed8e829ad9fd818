#pragma once
// Bare pseudo-terminals as COM ports of a folder of the test's own, a port held by another
// opener, and the serial layer and the application's globals clean at both ends.
#include <fcntl.h>
#include <gtest/gtest.h>
#include <sys/file.h>
#include <unistd.h>

#include <map>
#include <memory>
#include <string>

#include "app/shared/AppGlobals.h"
#include "devlib/serutil.h"
#include "tests/support/ptypair.h"
#include "tests/support/tempdir.h"

namespace utilitiestest {

// A line that another program holds open, as the serial layer's own exclusive open would.
class HeldElsewhere {
  public:
    explicit HeldElsewhere(const std::string& path)
        : fd_(::open(path.c_str(), O_RDWR | O_NOCTTY | O_NONBLOCK)) {
        if (fd_ < 0 || ::flock(fd_, LOCK_EX | LOCK_NB) != 0) ADD_FAILURE() << "cannot hold " << path;
    }
    ~HeldElsewhere() {
        if (fd_ >= 0) ::close(fd_);
    }
    HeldElsewhere(const HeldElsewhere&) = delete;
    HeldElsewhere& operator=(const HeldElsewhere&) = delete;

  private:
    int fd_;
};

class PortsFixture : public ::testing::Test {
  protected:
    PortsFixture() { reset(); }
    ~PortsFixture() override { reset(); }

    // A bare line as COM comNumber.
    tbtest::PtyPair& addLine(int comNumber) {
        auto& line = lines_[comNumber];
        line = std::make_unique<tbtest::PtyPair>();
        ports_.addPort(comNumber, line->slavePath());
        return *line;
    }
    // A line as COM comNumber that another opener holds.
    void addHeldLine(int comNumber) {
        held_.push_back(std::make_unique<HeldElsewhere>(addLine(comNumber).slavePath()));
    }
    const std::string& folder() const { return ports_.path(); }

  private:
    static void reset() {
        serutilResetForTests();
        ResetAppGlobalsForTests();
    }

    tbtest::ComDir ports_;
    std::map<int, std::unique_ptr<tbtest::PtyPair>> lines_;
    std::vector<std::unique_ptr<HeldElsewhere>> held_;
};

}  // namespace utilitiestest
