// Global variables: the global object, the global-declared flags, the attribute bits and the dump form.
#pragma once
#include <cstdint>

#include "core/well_known_objects.h"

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
