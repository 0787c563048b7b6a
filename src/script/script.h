// The script table: named game functions, found by name and performed by index or script id.
#pragma once
#include <cstdint>

struct RValue;
class CInstance;
class CCode;
class ZyObjectBase;

// The form of every compiled game function: arguments come as pointers to the caller's values.
using CompiledFunction = void (*)(CInstance* self, CInstance* other, RValue& result, int argc, RValue** args);

struct ScriptIdEntry {
    const char* name;
    int32_t id;
};

// An entry of the compiled code's game-function table.
struct GameFunctionEntry {
    const char* name;
    CompiledFunction function;
    ScriptIdEntry* scriptEntry;
};

class CScript {
public:
    CCode* m_code = nullptr;
    GameFunctionEntry* m_function = nullptr;
    ZyObjectBase* m_statics = nullptr;
    int32_t m_codeIndex = 0;
    const char* m_name = nullptr;
};

// One slot per script of the game file; an empty slot holds null in both arrays.
struct ScriptTable {
    CScript** scripts;
    char** names;
    int32_t count;
};

extern ScriptTable g_Scripts;

// The argument record Script_Perform reads; only `values` is used, the count comes separately.
struct ScriptArguments {
    int32_t count;
    RValue* values;
};

// Slot of the last script named exactly `name`, or -1.
int32_t Script_Find(const char* name);
// index is a slot or a script id (100000 + slot); false, calling nothing, for a bad index or empty slot.
bool Script_Perform(int32_t index, CInstance* self, CInstance* other, int argc, RValue& result,
                    const ScriptArguments* arguments);
