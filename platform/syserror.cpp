#include "platform/syserror.h"

#include <string.h>

namespace platform {

std::string systemErrorText(int err) {
    char buf[256];
    // GNU strerror_r may return a static text instead of filling buf.
    std::string text = strerror_r(err, buf, sizeof buf);
    if (auto cut = text.find_first_of("\r\n"); cut != std::string::npos) text.resize(cut);
    return text;
}

}  // namespace platform
