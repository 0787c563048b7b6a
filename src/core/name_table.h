// NameTable: a growable list of owned names by index, behind the runner's asset tables.
#pragma once
#include <cstdint>

struct NameTable {
    char** names;
    int32_t count;
};

// Appends a copy of `name` (null stays null); returns its index.
int32_t NameTable_Add(NameTable* table, const char* name);
// The name at index, or null for a bad index or a missing name.
const char* NameTable_Get(const NameTable* table, int32_t index);
void NameTable_Free(NameTable* table);
