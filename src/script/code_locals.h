// The table of code locals: per code unit of the game file, the names of its local variables.
#pragma once
#include <cstdint>

struct CodeLocalsEntry {
    char* unitName;    // owned
    int32_t count;
    char** localNames; // owned, count entries
};

struct CodeLocalsTable {
    CodeLocalsEntry* entries;
    int32_t count;
};

extern CodeLocalsTable g_CodeLocals;

// Sizes the table for `count` units; earlier entries are freed.
void CodeLocals_Init(int32_t count);
// Fills entry `index` with copies of the names; null names are kept as empty texts.
void CodeLocals_Set(int32_t index, const char* unitName, int32_t count, const char* const* localNames);
void CodeLocals_Free();
