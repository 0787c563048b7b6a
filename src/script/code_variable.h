// Variable names and ids of the game: user variables named by text get ids from 100000 on.
#pragma once
#include <cstdint>

#include "core/variable_names.h"

struct RefString;

constexpr int32_t VARIABLE_ID_USER_BASE = 100000;
// Ids of game-file entries for builtin variables that no table knows: this plus the loader's index.
constexpr int32_t VARIABLE_ID_UNKNOWN_BUILTIN_BASE = 1000000;

void Code_Variable_Init(int32_t globalCount, int32_t instanceCount, int32_t localCount);
// The id of a name the game file or the compiled code declares; negative when it cannot be given.
int32_t Code_Variable_Register(const char* name, int32_t instanceType, int32_t index);
int32_t Code_Variable_Add(const char* name);
// Appends a name to the global name list (the loader's copy of the compiled code's globals).
void Code_Variable_AddGlobalName(const char* name);
// scope: 0 global, 1 instance, 2 local, 4 any.
int32_t Code_Variable_FindForDebugger(const char* name, int32_t scope);
// The id's name as a string record the caller holds one count of. Records of user ids are shared
// (the table keeps one per name until the names are freed), so naming a property again costs a count.
RefString* Code_Variable_GetNameString(int32_t id);
// Frees every list and the map, for tests (the next use starts empty); shutdown leaves them to the process end.
void Code_Variable_Free();
