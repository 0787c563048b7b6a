// The result list of file searches: bare names, each once, walked by file_find_next.
#pragma once
#include <cstdint>

struct FileFindList {
    int32_t next;
    int32_t count;
    char** names; // owned, memory-manager texts
};

// Appends a copy of name unless it is ".", ".." or already listed.
void FileFind_AddName(FileFindList* list, const char* name);
// Releases every name; the list is empty afterwards.
void FileFind_Clear(FileFindList* list);
// Globs the save-area pattern, then the bundle pattern, adding each match's bare name converted from
// LANG's character set (after its '.'; UTF-8 without one) to UTF-8. Names are added unconverted when no
// conversion from that set exists.
void FileFind_Glob(FileFindList* list, const char* savePattern, const char* bundlePattern);
