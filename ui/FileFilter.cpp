/*
 * Turns a filter specification into named pattern lists and tests file names against one of them.
 * Parsing cuts the text at '|', takes the fields in pairs of name and patterns, and cuts the
 * patterns at ';'. Matching picks one entry and tries its patterns in turn until wildcardMatch
 * accepts one.
 */
#include "ui/FileFilter.h"

#include <cctype>

namespace ui {

namespace {
std::vector<std::string> split(const std::string& s, char sep) {
    std::vector<std::string> parts;
    std::string cur;
    for (char c : s) {
        if (c == sep) {
            parts.push_back(cur);
            cur.clear();
        } else {
            cur += c;
        }
    }
    // The rest after the last separator is a part too, even when empty: "a|" gives "a" and "".
    parts.push_back(cur);
    return parts;
}

std::string trim(const std::string& s) {
    auto b = s.find_first_not_of(' ');
    auto e = s.find_last_not_of(' ');
    return b == std::string::npos ? std::string() : s.substr(b, e - b + 1);
}
}  // namespace

FileFilter FileFilter::parse(const std::string& spec) {
    FileFilter f;
    // The list ends at the first empty field ("||").
    std::vector<std::string> fields = split(spec, '|');
    // "Text|*.txt||" splits into "Text", "*.txt", "" and "", so the second pair has an empty name
    // and ends the list after one entry. A last name without a pattern field is never reached.
    for (std::size_t i = 0; i + 1 < fields.size(); i += 2) {
        if (fields[i].empty()) break;
        FileFilterEntry e{fields[i], {}};
        for (const std::string& p : split(fields[i + 1], ';')) {
            std::string t = trim(p);
            if (!t.empty()) e.patterns.push_back(t);
        }
        if (e.patterns.empty()) break;
        f.entries.push_back(std::move(e));
    }
    return f;
}

bool FileFilter::matches(const std::string& fileName) const {
    if (entries.empty()) return true;
    // A selection outside the list falls back to the first entry.
    int index = selected >= 0 && selected < static_cast<int>(entries.size()) ? selected : 0;
    for (const std::string& p : entries[index].patterns) {
        if (wildcardMatch(p, fileName)) return true;
    }
    return false;
}

bool wildcardMatch(const std::string& pattern, const std::string& name) {
    // "*.*" matches every name, with or without a dot, as on the original platform.
    if (pattern == "*.*" || pattern == "*") return true;
    // star is the place of the latest '*' and mark the place in the name where the text after it
    // is being tried. On a mismatch the '*' takes one more character: for "*.txt" and "a.b.txt"
    // the try at 1 fails on 'b', and mark moves on to 3, where ".txt" fits.
    std::size_t p = 0, n = 0, star = std::string::npos, mark = 0;
    auto same = [](char a, char b) {
        // tolower is undefined for negative values, which a plain char above 127 can have.
        return std::tolower(static_cast<unsigned char>(a)) == std::tolower(static_cast<unsigned char>(b));
    };
    while (n < name.size()) {
        if (p < pattern.size() && (pattern[p] == '?' || same(pattern[p], name[n]))) {
            ++p;
            ++n;
        } else if (p < pattern.size() && pattern[p] == '*') {
            star = p++;
            mark = n;
        } else if (star != std::string::npos) {
            p = star + 1;
            n = ++mark;
        } else {
            return false;
        }
    }
    while (p < pattern.size() && pattern[p] == '*') ++p;
    // The name is used up here, so whatever is left of the pattern may only be stars.
    return p == pattern.size();
}

}  // namespace ui
