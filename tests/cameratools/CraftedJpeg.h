#pragma once
// A camera frame whose header declares another size than its data holds: the frame's start of
// frame segment rewritten, and with cut set, its scan cut short after a few bytes, so a few
// hundred bytes declare a picture of any size.
#include <cstddef>
#include <stdexcept>
#include <string>

namespace camtest {

inline std::string DeclaringSize(std::string jpeg, int width, int height, bool cut = false) {
    const std::size_t sof = jpeg.find("\xFF\xC0", 0, 2);
    if (sof == std::string::npos || sof + 9 > jpeg.size())
        throw std::invalid_argument("no baseline frame header");
    // FF C0, length (2), precision (1), height (2), width (2), most significant byte first.
    jpeg[sof + 5] = static_cast<char>(height >> 8);
    jpeg[sof + 6] = static_cast<char>(height & 0xFF);
    jpeg[sof + 7] = static_cast<char>(width >> 8);
    jpeg[sof + 8] = static_cast<char>(width & 0xFF);
    if (cut) {
        const std::size_t sos = jpeg.find("\xFF\xDA", 0, 2);
        if (sos == std::string::npos) throw std::invalid_argument("no scan");
        jpeg = jpeg.substr(0, sos + 64) + "\xFF\xD9";
    }
    return jpeg;
}

}  // namespace camtest
