#pragma once
// Opening a file in the user's viewer.

#include <string>

namespace platform {

// Runs "xdg-open path" with the path as one argument (no shell, so no character in it has a
// meaning) and does not wait for the viewer. false with errno when it cannot be started.
bool shellOpen(const std::string& path);

}  // namespace platform
