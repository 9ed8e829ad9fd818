#pragma once
// Folders the program reads and writes besides its working directory.

#include <string>

namespace platform {

// Folder of the running program, from /proc/self/exe, without a trailing '/'.
std::string programFolder();

// Where a fixed drive path of the original layout lives here: one "settings" folder beside the
// program, keeping the rest of the path with '/' ("c:\dev\vtports.ini" gives
// <program folder>/settings/dev/vtports.ini). A path without a drive is returned with '/'.
std::string settingsPath(const std::string& windowsPath);

// The cache folder: $XDG_CACHE_HOME/tollbench, else $HOME/.cache/tollbench.
std::string cacheFolder();

}  // namespace platform
