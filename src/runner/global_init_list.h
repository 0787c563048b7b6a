// The game file's global initialisation list: code ids run once before the first room.
#pragma once
#include <cstdint>

struct GlobalInitList {
    int32_t* ids;
    int32_t count;
};

extern GlobalInitList g_GlobalInitCodes;

// Replaces the list with a copy of `count` ids.
void GlobalInit_SetCodes(const int32_t* ids, int32_t count);
void GlobalInit_Free();
