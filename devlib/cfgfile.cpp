#include "devlib/cfgfile.h"

#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>

#include "platform/writefile.h"

namespace {

FILE* g_file = nullptr;

// A line holds at most this many characters; the next one is dropped and reading goes on.
constexpr int kMaxLine = 199;
// The board's two sections take a few hundred bytes; a file a hundred times that is no board file.
constexpr size_t kFileMaxBytes = 64 * 1024;
// Keys this long cannot be in any table.
constexpr size_t kMaxKey = 99;

bool isBlank(char c) {
    return c == ' ' || c == '\t' || c == '\r' || c == '\n';
}
bool isLineEnd(int c) {
    return c == '\n' || c == '\r' || c == '\0';
}

// Reads one line into buf (kMaxLine + 1 bytes). False only at the end of the file with nothing
// read, so a last line without a line end is still returned.
bool readLine(FILE* f, char* buf) {
    int len = 0;
    int c = 0;
    while ((c = fgetc(f)) != EOF) {
        if (isLineEnd(c)) break;
        if (len == kMaxLine) break;  // this character is the one dropped from an over-long line
        buf[len++] = static_cast<char>(c);
    }
    buf[len] = '\0';
    return !(c == EOF && len == 0);
}

const char* skipBlanks(const char* p) {
    while (*p && isBlank(*p)) ++p;
    return p;
}

// What may follow a value: nothing, or a blank and any text.
bool endsValue(const char* p) {
    return *p == '\0' || *p == ' ' || *p == '\t';
}

bool parseInteger(const char* value, unsigned long long* out) {
    char* end = nullptr;
    errno = 0;
    // Base 0 takes decimal, 0x hexadecimal and 0 octal; a leading '-' wraps modulo 2^64, so the
    // low bits of a negative value are its two's complement.
    unsigned long long v = strtoull(value, &end, 0);
    if (end == value || !endsValue(end)) return false;
    *out = v;
    return true;
}

bool parseChar(const char* value, unsigned char* out) {
    if (value[0] != '\'' || value[1] == '\0' || value[2] != '\'' || !endsValue(value + 3)) return false;
    *out = static_cast<unsigned char>(value[1]);
    return true;
}

template <typename T>
void store(void* record, int offset, T v) {
    std::memcpy(static_cast<char*>(record) + offset, &v, sizeof v);
}

bool storeValue(CfgType type, const CfgKey& key, const char* value, void* record) {
    unsigned long long n = 0;
    char* end = nullptr;
    switch (type) {
        case CFG_BYTE: {
            unsigned char ch = 0;
            if (parseInteger(value, &n)) {
                store(record, key.offset, static_cast<uint8_t>(n));
            } else if (parseChar(value, &ch)) {
                store(record, key.offset, static_cast<uint8_t>(ch));
            } else {
                return false;
            }
            return true;
        }
        case CFG_U16:
            if (!parseInteger(value, &n)) return false;
            store(record, key.offset, static_cast<uint16_t>(n));
            return true;
        case CFG_U32:
            if (!parseInteger(value, &n)) return false;
            store(record, key.offset, static_cast<uint32_t>(n));
            return true;
        case CFG_FLOAT: {
            float f = strtof(value, &end);
            if (end == value || !endsValue(end)) return false;
            store(record, key.offset, f);
            return true;
        }
        case CFG_DOUBLE: {
            double d = strtod(value, &end);
            if (end == value || !endsValue(end)) return false;
            store(record, key.offset, d);
            return true;
        }
        case CFG_TEXT: {
            if (value[0] != '"') return false;
            const char* close = std::strchr(value + 1, '"');
            if (!close || !endsValue(close + 1) || key.size <= 0) return false;
            // Cut to the field, keeping room for the terminator.
            size_t len = static_cast<size_t>(close - (value + 1));
            if (len > static_cast<size_t>(key.size) - 1) len = static_cast<size_t>(key.size) - 1;
            char* field = static_cast<char*>(record) + key.offset;
            std::memcpy(field, value + 1, len);
            field[len] = '\0';
            return true;
        }
    }
    return false;
}

const CfgKey* findKey(const CfgKeyTable* table, const char* name, CfgType* type) {
    for (int list = 0; list < CFG_LIST_COUNT; ++list) {
        for (const CfgKey* k = table->lists[list]; k && k->offset >= 0; ++k) {
            if (k->name && std::strcmp(k->name, name) == 0) {
                *type = kCfgListTypes[list];
                return k;
            }
        }
    }
    return nullptr;
}

// One line inside a section: a comment, a usable key = value, or a line that is skipped.
void readKeyLine(const char* line, const CfgKeyTable* table, void* record) {
    const char* p = skipBlanks(line);
    if (*p == '\0' || *p == '/') return;
    const char* keyEnd = p;
    while (*keyEnd && *keyEnd != ' ' && *keyEnd != '\t' && *keyEnd != '=') ++keyEnd;
    size_t keyLen = static_cast<size_t>(keyEnd - p);
    if (keyLen > kMaxKey) return;
    char key[kMaxKey + 1];
    std::memcpy(key, p, keyLen);
    key[keyLen] = '\0';
    const char* q = skipBlanks(keyEnd);
    if (*q != '=') return;
    const char* value = skipBlanks(q + 1);
    if (*value == '\0') return;
    CfgType type;
    const CfgKey* entry = findKey(table, key, &type);
    if (entry) storeValue(type, *entry, value, record);
}

bool endsSection(const char* line) {
    return line[0] == '#' || line[0] == '*' || line[0] == '^';
}

}  // namespace

int cfgfileOpen(const char* path) {
    cfgfileClose();
    if (!path) return 0;
    // A link to a file is read; a FIFO or folder in the file's place, or a file over the limit,
    // counts as a missing file.
    g_file = platform::openStreamForReading(path, kFileMaxBytes);
    return g_file ? 1 : 0;
}

int cfgfileReadSection(const char* section, const CfgKeyTable* table, void* record) {
    if (!g_file || !section || !table || !record) return 0;
    rewind(g_file);
    char line[kMaxLine + 1];
    bool found = false;
    while (readLine(g_file, line)) {
        if (line[0] == '*') break;
        if (line[0] == '#' && std::strcmp(skipBlanks(line + 1), section) == 0) {
            found = true;
            break;
        }
    }
    if (!found) return 0;
    while (readLine(g_file, line) && !endsSection(line)) readKeyLine(line, table, record);
    return 1;
}

void cfgfileClose() {
    if (g_file) fclose(g_file);
    g_file = nullptr;
}
