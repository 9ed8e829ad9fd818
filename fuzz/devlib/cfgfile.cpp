// Any text as a configuration file, read with keys of every type.
#include <cstddef>
#include <cstdint>
#include <cstring>

#include "devlib/cfgfile.h"
#include "fuzz/devlib/fuzz_file.h"

namespace {

// One field for each value type read, so every key list below has its own place to store into.
struct Record {
    uint8_t b;
    uint16_t w;
    int32_t i;
    float f;
    double d;
    char text[12];
};

// The entry with offset -1 and a null name ends each list.
const CfgKey kByte[] = {{offsetof(Record, b), "b", 1, 0}, {-1, nullptr, 0, 0}};
const CfgKey kWord[] = {{offsetof(Record, w), "w", 1, 0}, {-1, nullptr, 0, 0}};
// Two key names share the offset of i, so both store into the same field.
const CfgKey kInt[] = {
    {offsetof(Record, i), "sdpHardware", 1, 0}, {offsetof(Record, i), "i", 1, 0}, {-1, nullptr, 0, 0}};
const CfgKey kFloat[] = {{offsetof(Record, f), "f", 1, 0}, {-1, nullptr, 0, 0}};
const CfgKey kDouble[] = {{offsetof(Record, d), "d", 1, 0}, {-1, nullptr, 0, 0}};
const CfgKey kText[] = {{offsetof(Record, text), "t", 1, sizeof(Record::text)}, {-1, nullptr, 0, 0}};

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    // Without this return, a failed write could leave an earlier input's file to be read instead.
    if (!writeFuzzFile(data, size)) return 0;
    CfgKeyTable table{};
    table.lists[0] = kByte;
    table.lists[1] = kWord;
    table.lists[2] = kInt;
    table.lists[6] = kFloat;
    table.lists[7] = kDouble;
    table.lists[9] = kText;
    if (cfgfileOpen(fuzzFilePath().c_str())) {
        Record r{};
        for (const char* section : {"SDP", "DIO", ""}) cfgfileReadSection(section, &table, &r);
        // strnlen gives 12 only when no zero byte lies in text, so 11 characters is the longest
        // value that passes.
        if (strnlen(r.text, sizeof r.text) == sizeof r.text) __builtin_trap();  // text must stay terminated
        cfgfileClose();
    }
    return 0;
}
