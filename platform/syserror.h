#pragma once
// The "system error text" of the library's failure messages.

#include <string>

namespace platform {

// strerror of the error number, cut at its first line break. Thread-safe.
std::string systemErrorText(int err);

}  // namespace platform
