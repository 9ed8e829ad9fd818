#pragma once
// File dialog filters in the "Name|pattern;pattern|Name|pattern||" form; patterns use * and ?
// and match case-insensitively, as on the original platform.
#include <string>
#include <vector>

namespace ui {

struct FileFilterEntry {
    std::string name;
    std::vector<std::string> patterns;
};

struct FileFilter {
    std::vector<FileFilterEntry> entries;
    int selected = 0;

    static FileFilter parse(const std::string& spec);
    // Whether a file name (without folder) matches the selected entry; true without entries.
    bool matches(const std::string& fileName) const;
};

bool wildcardMatch(const std::string& pattern, const std::string& name);

}  // namespace ui
