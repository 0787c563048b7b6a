// The script table: named game functions, loaded from the game file, found by name and performed
// by index or script id (100000 + slot); with the link record of compiled code and the script call
// stack (script/link_record.h, script/stack_trace.h).
#pragma once
#include <cstdint>

#include "script/link_record.h"

struct RValue;
class CInstance;
class CCode;
class ZyObjectBase;
struct GameReader;

class CScript {
public:
    CScript() = default;
    virtual ~CScript();
    CScript(const CScript&) = delete;
    CScript& operator=(const CScript&) = delete;

    static void* operator new(size_t size);
    static void operator delete(void* block);

    static CCode* GetCode(const CScript* script) { return script->m_code; }

    CCode* m_code = nullptr;                 // owned; compiled scripts have none
    GameFunctionEntry* m_function = nullptr; // set by Script_Prepare
    ZyObjectBase* m_statics = nullptr;       // owned by the collector, made on first use
    int32_t m_codeIndex = 0;                 // bit 31 marks a constructor
    const char* m_name = nullptr;            // in the game file's image, not owned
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

void Script_Init();
// Fills the table from the reader's SCPT chunk (offsets are from the file's start). A record or name
// outside the file, or a count the chunk cannot hold, fails the reader.
bool Script_Load(GameReader* reader);
// Binds every script to its game function, or to its code record's bytecode when it has none; false
// when one is left with neither (a code index past the game-function table).
bool Script_BindAll();
// Makes the units of the global initialisation list (refusing entries that name no global script)
// and, when the scripts are bound and every unit can run, runs each once; false otherwise.
bool Script_RunGlobalInit(bool scriptsBound);
// index is a slot or a script id; false, calling nothing, for a bad index or an empty slot. The
// arguments are handed on as pointers into values (argc of them, or none when values is null) and are
// not released.
bool Script_PerformValues(int32_t index, CInstance* self, CInstance* other, int argc, RValue& result,
                          RValue* values);
// As Script_PerformValues, for a script of the table that the caller has found already (a slot it
// checked): false, calling nothing, when the script is bound to nothing.
bool Script_PerformFound(const CScript* script, CInstance* self, CInstance* other, int argc, RValue& result,
                         RValue* values);
// As Script_PerformFound, for arguments given as argc pointers to the caller's values (at most 16): the
// script gets shallow copies, made before result is touched (it may be one of them), so what it writes
// to its arguments stays its own. result, holding nothing to release, is preset to the number 0.
void Script_PerformCopies(const CScript* script, CInstance* self, CInstance* other, int argc, RValue& result,
                          RValue* const* args);
inline bool Script_Perform(int32_t index, CInstance* self, CInstance* other, int argc, RValue& result,
                           const ScriptArguments* arguments)
{
    return Script_PerformValues(index, self, other, argc, result, arguments ? arguments->values : nullptr);
}
// A function object's script: its unit's bytecode, with the locals and arguments object given, when
// it has some, else its compiled function, handed pointers to the arguments.
void Script_Call(CScript* script, CInstance* self, CInstance* other, RValue* out, ZyObjectBase* locals, int argc,
                 RValue* args, ZyObjectBase* arguments);
CScript* Script_Get(int32_t slot);
int32_t Script_GetCount();
bool Script_Exists(int32_t index);
// Slot of the last script named exactly `name`, or -1.
int32_t Script_Find(const char* name);
// Id of the last script named "qsl_Script_" + name or name itself, or -1.
int32_t Script_FindByName(const char* name);
// The stored name without a leading "qsl_Script_"; "<undefined>" for a bad index or an empty slot.
const char* Script_GetName(int32_t index);
const char* Script_GetFullName(int32_t slot);
// The first script, in slot order, whose compiled function is `function`; null when none is.
CScript* Script_FindByFunction(CompiledFunction function);
void Script_Free();
// A locals object of class "Locals" without prototype.
ZyObjectBase* NewLocalsObject(int32_t slotCount);
