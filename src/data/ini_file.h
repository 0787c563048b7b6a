// Ini files: "[section]" headers and "key=value" lines, looked up by section and key.
#pragma once
#include <cstdint>

struct IniEntry {
    char* section; // owned
    char* key;     // owned
    char* value;   // owned
};

struct IniFile {
    char* path;    // owned
    IniEntry* entries;
    int32_t count;
    int32_t capacity; // entries allocated; grows by doubling so that reading stays linear
};

// Parses the text (not NUL-terminated; `length` bytes). Blank lines and lines starting with ';'
// or '#' are skipped; keys and values are trimmed of blanks. The result is freed by IniFile_Free.
IniFile* IniFile_Open(const uint8_t* text, int64_t length, const char* path);
// The value of the first entry of that section and key (both compared exactly), or null.
const char* IniFile_FindKey(const IniFile* ini, const char* section, const char* key);
void IniFile_Free(IniFile* ini);
