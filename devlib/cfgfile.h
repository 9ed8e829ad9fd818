// Keyed configuration files: named sections of "key = value" lines read into a record, guided
// by a key table that gives each key its type and its place in the record. The module holds one
// open file at a time; callers open, read a section and close.
#pragma once

#include <cstddef>
#include <cstdint>

// One key of a table list. A list ends at the first entry with a negative offset.
struct CfgKey {
    int16_t offset;    // byte offset of the field in the record; negative ends the list
    const char* name;  // key as written in the file (case-sensitive)
    int writable;      // kept for tools that write the file back; reading ignores it
    int16_t size;      // field size in bytes for text keys (terminator included); unused otherwise
};

// Value types of the ten lists of a key table, in the order they are searched.
enum CfgType { CFG_BYTE, CFG_U16, CFG_U32, CFG_FLOAT, CFG_DOUBLE, CFG_TEXT };
inline constexpr int CFG_LIST_COUNT = 10;
inline constexpr CfgType kCfgListTypes[CFG_LIST_COUNT] = {
    CFG_BYTE, CFG_U16, CFG_U32, CFG_BYTE, CFG_U16, CFG_U32, CFG_FLOAT, CFG_DOUBLE, CFG_DOUBLE, CFG_TEXT};

// Ten key lists (any may be null), searched in the order of kCfgListTypes; the first entry whose
// name equals the key decides its type.
struct CfgKeyTable {
    const CfgKey* lists[CFG_LIST_COUNT];
};

// Closes the file the module has open, then opens path for reading. 1, or 0 when it does not open
// (a FIFO, folder or dangling link in its place does not; a link to a file is read).
int cfgfileOpen(const char* path);

// Finds the section from the start of the open file and stores the values of its lines into
// record at the offsets of the table. Lines that cannot be used are skipped; a key given twice
// keeps its last valid value; absent keys leave the record as the caller preset it.
// 1 when a file is open and the section was found, else 0 (record untouched).
int cfgfileReadSection(const char* section, const CfgKeyTable* table, void* record);

// Closes the open file, if any.
void cfgfileClose();
