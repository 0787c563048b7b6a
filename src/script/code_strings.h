// The text tables push.s and push of type 7 read: the game file's strings and the debugger's.
#pragma once
#include <cstdint>

struct RefString;

// The game file's STRG table as the header pass found it (checked there): the image, the file
// offset of the chunk's data (a count, then that many file offsets of {length, characters, NUL}).
struct VMStringTable {
    const uint8_t* image;
    int64_t table;
    uint32_t count;
};
extern VMStringTable g_VMStrings;

// The texts that come with code the debugger sends; empty when it sent none.
struct VMDebugStrings {
    char** texts;
    int32_t count;
};
extern VMDebugStrings g_VMDebugStrings;

void CodeStrings_SetTable(const uint8_t* image, int64_t table, uint32_t count);
// A new record of string n of the game file, or null when there is none.
RefString* CodeStrings_NewGameString(int32_t n);
// The first string of the game file equal to the text, or -1.
int32_t CodeStrings_FindGameString(const char* text);
// A new record of the debugger's text n; an empty text when there is none.
RefString* CodeStrings_NewDebugString(int32_t n);
