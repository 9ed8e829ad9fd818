// The port assignment file's line reader on arbitrary file contents.
#include <cstddef>
#include <cstdint>
#include <string>

#include "devlib/serutil_ini.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    std::string text(reinterpret_cast<const char*>(data), size);
    for (int port : {1, 2, 7, 32}) {
        SerutilIniEntry e = serutilIniParse(text, port);
        if (e.matched && e.value.size() > 127) __builtin_trap();
    }
    return 0;
}
