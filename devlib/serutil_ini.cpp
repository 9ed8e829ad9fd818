#include "devlib/serutil_ini.h"

#include <cctype>
#include <cstdio>
#include <cstdlib>
#include <vector>

#include "platform/folders.h"
#include "platform/writefile.h"

namespace {

constexpr size_t kLineMax = 127;
constexpr size_t kPathMax = 1023;
// The 32 ports' lines take 4 KiB; a file sixteen times that is no port assignment file.
constexpr size_t kFileMaxBytes = 64 * 1024;

// Upper case, except from a '/' up to the next ':' or the line end.
std::string upperForMatching(std::string line) {
    bool keep = false;
    for (char& c : line) {
        if (c == '/')
            keep = true;
        else if (c == ':')
            keep = false;
        if (!keep) c = static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
    }
    return line;
}

// Network addresses read a.b.c.d:port: three dots in order, then a colon.
size_t networkColon(const std::string& v) {
    size_t pos = 0;
    for (int dots = 0; dots < 3; ++dots) {
        pos = v.find('.', pos);
        if (pos == std::string::npos) return std::string::npos;
        ++pos;
    }
    return v.find(':', pos);
}

// The first number that follows a ':'.
int extraNumber(const std::string& v) {
    for (size_t c = v.find(':'); c != std::string::npos; c = v.find(':', c + 1)) {
        int n;
        if (std::sscanf(v.c_str() + c + 1, "%d", &n) == 1) return n;
    }
    return 0;
}

void decode(SerutilIniEntry& e, int portNumber) {
    const std::string& v = e.value;
    e.comNumber = portNumber;
    int n;
    if (v.compare(0, 3, "COM") == 0) {
        e.type = 1;
        if (std::sscanf(v.c_str(), "COM%d", &n) == 1) e.comNumber = n;
    } else if (size_t colon = networkColon(v); colon != std::string::npos) {
        e.type = 4;
        e.comNumber = std::atoi(v.c_str() + colon + 1);
        e.value.resize(colon);
        return;
    } else if (std::sscanf(v.c_str(), "%d", &n) == 1) {
        e.type = 3;
        e.comNumber = n;
        return;
    } else {
        e.type = 1;
    }
    e.extra = extraNumber(v);
    e.bluetooth = v.find("BLUETOOTH") != std::string::npos;
}

// A link to a file is read; a FIFO, folder or dangling link in the file's place, or a file over
// the limit, does not open and the search goes on with the next place.
bool readFile(const std::string& path, std::string& text) {
    std::vector<unsigned char> bytes;
    if (!platform::readWholeFile(path, bytes, kFileMaxBytes)) return false;
    text.assign(bytes.begin(), bytes.end());
    return true;
}

}  // namespace

SerutilIniEntry serutilIniParse(const std::string& fileText, int portNumber) {
    SerutilIniEntry e;
    e.fileFound = true;
    size_t pos = 0;
    while (pos < fileText.size()) {
        // Lines are read 127 characters at a time; a longer line goes on as the next one.
        size_t end = fileText.find('\n', pos);
        size_t len = end == std::string::npos ? fileText.size() - pos : end + 1 - pos;
        if (len > kLineMax) len = kLineMax;
        std::string line = upperForMatching(fileText.substr(pos, len));
        pos += len;
        int n;
        char value[kLineMax + 1];
        if (std::sscanf(line.c_str(), "PORT%d = %127s", &n, value) != 2 || n != portNumber) continue;
        e.matched = true;
        e.value = value;
        decode(e, portNumber);
        break;
    }
    return e;
}

SerutilIniEntry serutilIniLookup(int portNumber) {
    std::vector<std::string> candidates;
    if (const char* dir = std::getenv("VTPORTS_INI_DIR"); dir && *dir) {
        std::string d = dir;
        // A trailing backslash of a Windows-style setting is the folder separator here too.
        if (d.back() == '\\') d.back() = '/';
        std::string path = d + (d.back() == '/' ? "vtports.ini" : "/vtports.ini");
        if (path.size() <= kPathMax) candidates.push_back(path);
    }
    candidates.push_back("vtports.ini");
    candidates.push_back(platform::settingsPath("c:\\dev\\vtports.ini"));
    candidates.push_back(platform::settingsPath("c:\\vtports.ini"));
    for (const auto& path : candidates) {
        std::string text;
        if (readFile(path, text)) return serutilIniParse(text, portNumber);
    }
    return {};
}
