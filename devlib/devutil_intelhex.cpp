// Check of camera firmware files in Intel HEX form, before any byte goes to the camera.
#include <cstring>

#include "devlib/devutil.h"

namespace {

// Upper-case hexadecimal digits only: the camera's loader takes no other form.
int upperHexDigit(char c) {
    if (c >= '0' && c <= '9') return c - '0';
    if (c >= 'A' && c <= 'F') return c - 'A' + 10;
    return -1;
}

int hexPair(const char* p) {
    int hi = upperHexDigit(p[0]);
    int lo = upperHexDigit(p[1]);
    return (hi < 0 || lo < 0) ? -1 : hi * 16 + lo;
}

// Checks the record at image[pos]; the last character of the image is image[last]. Returns the
// record's length with its line end, or 0 when it is not a well-formed record. A record needs
// one character after it, so the file's last record is followed by its line end.
int checkHexRecord(const char* image, int pos, int last) {
    int left = last - pos;
    if (left < 10 || image[pos] != ':') return 0;
    int count = hexPair(image + pos + 1);
    if (count < 0) return 0;
    int len = 2 * count + 11;
    if (left < len) return 0;
    unsigned sum = 0;
    for (int i = 0; i < count + 5; ++i) {
        int byte = hexPair(image + pos + 1 + 2 * i);
        if (byte < 0) return 0;
        sum += static_cast<unsigned>(byte);
    }
    if ((sum & 0xFF) != 0) return 0;
    // left >= len, so image[pos + len] exists; the line feed after a carriage return may not.
    if (image[pos + len] == '\r') ++len;
    if (pos + len <= last && image[pos + len] == '\n') ++len;
    return len;
}

bool startsWith(const char* p, const char* text) {
    return std::strncmp(p, text, std::strlen(text)) == 0;
}

}  // namespace

int devutilCheckIntelHex(const char* image, int length) {
    if (!image || length <= 0) return 0;
    const int last = length - 1;
    int pos = 0;
    bool first = true;
    while (pos <= last) {
        int len = checkHexRecord(image, pos, last);
        if (len == 0) return 0;
        if (first) {
            if (!startsWith(image + pos, ":020000040000FA")) return 0;
            first = false;
        } else if (startsWith(image + pos, ":00000001FF")) {
            // Nothing may follow the end record and its line end but one stray character.
            return (length - (pos + len)) <= 1 ? 1 : 0;
        }
        pos += len;
    }
    return 0;
}
