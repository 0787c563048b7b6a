// Global variables: the global object, the scope chain, the global-declared flags and saved globals.
#pragma once
#include <cstdint>

struct RValue;
class ZyObjectBase;
class tagIConsole;

// Byte p belongs to variable id 100000 + p.
struct GlobalDeclaredFlags {
    uint8_t* bytes;
    int32_t length;
};

extern GlobalDeclaredFlags g_GlobalDeclared;
// The object that holds every global variable under its id; head of the scope chain. Made by the loader.
extern ZyObjectBase* g_GlobalObject;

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
void Variable_Global_FreeDeclared();

// Reads leave an unset cell behind for a missing variable.
bool Variable_Global_Get(int32_t id, int32_t arrayIndex, RValue* out, bool forWrite, bool grow);
void Variable_Global_Set(int32_t id, int32_t arrayIndex, const RValue* value);
bool Variable_ScopeChain_Get(int32_t id, int32_t arrayIndex, RValue* out);
void Variable_ScopeChain_Set(int32_t id, int32_t arrayIndex, const RValue* value);
bool Variable_ScopeChain_Delete(int32_t id, int32_t arrayIndex);

// The dump form of a value: numbers, quoted texts, the first 30 elements of an array.
void Variable_WriteValueText(tagIConsole* console, const RValue* value);
