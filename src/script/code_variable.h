// Variables of the game: names and ids (user variables named by text get ids from 100000 on), and the
// global variables' object, declared flags, attribute bits and dump form.
#pragma once
#include <cstdint>

#include "core/object_model.h"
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

// Global variables: the global object, the global-declared flags, the attribute bits and the dump form.
struct RValue;
class ZyObjectBase;
class tagIConsole;

// Byte p belongs to variable id 100000 + p.
struct GlobalDeclaredFlags {
    uint8_t* bytes;
    int32_t length;
};

extern GlobalDeclaredFlags g_GlobalDeclared;

// Attribute bits of a stored value's flags word.
enum VariableAttributes : uint32_t {
    VARIABLE_ENUMERABLE = 0x1,
    VARIABLE_CONFIGURABLE = 0x2,
    VARIABLE_WRITABLE = 0x4,
    VARIABLE_ATTRIBUTES = 0x7,
};

// 10000 clear flags.
void Variable_Global_InitDeclared();
bool Variable_Global_IsDeclared(int32_t id);
void GlobalState_FreeDeclared();

// The dump form of a value: numbers, quoted texts, the first 30 elements of an array.
void Variable_WriteValueText(tagIConsole* console, const RValue* value);
