/*
 * Splits a pattern into folder and name, then lists the folder's entries that match the name.
 */
#include "platform/filesearch.h"

#include <dirent.h>
#include <fnmatch.h>

#include <algorithm>

namespace platform {

std::vector<std::string> findFiles(const std::string& pattern) {
    std::string path = pattern;
    for (char& c : path)
        if (c == '\\') c = '/';
    std::string dir = ".", name = path;
    if (auto slash = path.rfind('/'); slash != std::string::npos) {
        // For "/x" the part before the slash is empty, so the root is named outright.
        dir = slash == 0 ? "/" : path.substr(0, slash);
        name = path.substr(slash + 1);
    }
    // To fnmatch the dot is literal, so "*.*" would miss names without one.
    if (name == "*.*") name = "*";
    std::vector<std::string> names;
    DIR* d = opendir(dir.c_str());
    if (!d) return names;
    while (dirent* e = readdir(d)) {
        std::string entry = e->d_name;
        if (entry == "." || entry == "..") continue;
        if (fnmatch(name.c_str(), entry.c_str(), FNM_CASEFOLD) == 0) names.push_back(entry);
    }
    closedir(d);
    std::sort(names.begin(), names.end());
    return names;
}

}  // namespace platform
