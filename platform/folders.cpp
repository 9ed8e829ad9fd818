/*
 * Works out folders from the running program's location and the environment, without creating them
 * or checking that they exist.
 */
#include "platform/folders.h"

#include <unistd.h>

#include <cctype>
#include <cstdlib>

namespace platform {

std::string programFolder() {
    char buf[4096];
    // readlink adds no terminating zero, so the string is built from the returned length.
    ssize_t n = readlink("/proc/self/exe", buf, sizeof buf - 1);
    if (n <= 0) return ".";
    std::string path(buf, static_cast<size_t>(n));
    auto slash = path.rfind('/');
    if (slash == std::string::npos) return ".";
    if (slash == 0) return "/";
    return path.substr(0, slash);
}

std::string settingsPath(const std::string& windowsPath) {
    std::string rest = windowsPath;
    for (char& c : rest)
        if (c == '\\') c = '/';
    // The cast matters because isalpha is undefined for negative char values.
    bool hasDrive = rest.size() >= 2 && std::isalpha(static_cast<unsigned char>(rest[0])) && rest[1] == ':';
    if (!hasDrive) return rest;
    // Drops the drive and then leading slashes, so "c:\a.ini" leaves "a.ini" to append.
    rest.erase(0, 2);
    while (!rest.empty() && rest.front() == '/') rest.erase(0, 1);
    return programFolder() + "/settings/" + rest;
}

std::string cacheFolder() {
    const char* xdg = std::getenv("XDG_CACHE_HOME");
    if (xdg && *xdg) return std::string(xdg) + "/tollbench";
    const char* home = std::getenv("HOME");
    return std::string(home && *home ? home : ".") + "/.cache/tollbench";
}

}  // namespace platform
