#pragma once
// A racing program's turn between the steps of a whole-file write (platform::writeWholeFile,
// writeNewWholeFile), for as long as the object lives.
#include <functional>
#include <string>
#include <utility>

#include "platform/writefile.h"

namespace tbtest {

class WholeFileStepHook {
  public:
    explicit WholeFileStepHook(
        std::function<void(platform::WholeFileStep, const std::string& freshPath)> hook) {
        platform::setWholeFileStepHook(std::move(hook));
    }
    ~WholeFileStepHook() { platform::setWholeFileStepHook({}); }
    WholeFileStepHook(const WholeFileStepHook&) = delete;
    WholeFileStepHook& operator=(const WholeFileStepHook&) = delete;
};

}  // namespace tbtest
