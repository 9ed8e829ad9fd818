// The fuzz input as a file, for readers that take a path.
#pragma once

#include <unistd.h>

#include <cstdint>
#include <cstdio>
#include <string>

inline const std::string& fuzzFilePath() {
    static const std::string path = "/tmp/tb-fuzz-" + std::to_string(getpid()) + ".txt";
    return path;
}

inline bool writeFuzzFile(const uint8_t* data, size_t size) {
    FILE* f = fopen(fuzzFilePath().c_str(), "wb");
    if (!f) return false;
    bool ok = fwrite(data, 1, size, f) == size;
    return fclose(f) == 0 && ok;
}
