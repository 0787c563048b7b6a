// Builtin variable table: rows, name lookup, registration and shutdown.
#include "script/builtin_variable.h"

#include <cstring>
#include <new>

#include "core/console.h"
#include "core/hash_map.h"
#include "core/memory_manager.h"
#include "core/rvalue.h"
#include "core/text.h"
#include "script/code_variable.h"

BuiltinVariableTable g_BuiltinVariables;

static constexpr int32_t BUILTIN_VARIABLE_MAP_CELLS = 128;

static bool BuiltinVariable_ReadsNothing(CInstance*, int, RValue*)
{
    return false;
}

void Variable_BuiltIn_Add(const char* name, BuiltinVariableGetter getter, BuiltinVariableSetter setter)
{
    BuiltinVariableTable& t = g_BuiltinVariables;
    if (t.count >= BUILTIN_VARIABLE_MAX_ROWS) {
        ShowMessage("INTERNAL ERROR: Adding too many variables");
        return;
    }
    BuiltinVariable& row = t.rows[t.count];
    MemoryManager::Free(row.name);
    row.name = ZyStrDup(name);
    row.getter = getter ? getter : BuiltinVariable_ReadsNothing;
    row.setter = setter;
    row.settable = setter != nullptr;
    // Keyed by the row's own copy, so callers may pass passing texts.
    t.names->Insert(row.name, t.count);
    t.count++;
}

int32_t Variable_BuiltIn_Find(const char* name)
{
    const BuiltinVariableTable& t = g_BuiltinVariables;
    if (!name || !t.names)
        return -1;
    // The map compares the texts as well as the hashes: a user name that shares a builtin's hash
    // must not be served by the builtin.
    auto* cell = t.names->Find(name);
    return cell ? cell->value : -1;
}

const char* Variable_BuiltIn_GetName(int32_t id)
{
    if (!Variable_BuiltIn_IsRow(id))
        return "<unknown built-in variable>";
    return g_BuiltinVariables.rows[id].name;
}

static void BuiltinVariable_FreeRows()
{
    BuiltinVariableTable& t = g_BuiltinVariables;
    for (BuiltinVariable& row : t.rows) {
        MemoryManager::Free(row.name);
        row = BuiltinVariable{};
    }
    t.count = 0;
    t.firstGlobal = 0;
}

static void BuiltinVariable_FreeMap()
{
    BuiltinVariableTable& t = g_BuiltinVariables;
    if (!t.names)
        return;
    t.names->~CHashMap();
    MemoryManager::Free(t.names);
    t.names = nullptr;
}

void Variable_BuiltIn_Init()
{
    BuiltinVariable_FreeRows();
    BuiltinVariable_FreeMap();
    void* block = MemoryManager::Alloc(sizeof(CHashMap_StrInt), __FILE__, __LINE__, false);
    g_BuiltinVariables.names = new (block) CHashMap_StrInt(BUILTIN_VARIABLE_MAP_CELLS);
    Variable_BuiltIn_RegisterInstance();
    Variable_BuiltIn_RegisterGlobal();
}

void Variable_Shutdown()
{
    BuiltinVariable_FreeRows();
    // The map's keys are the row names just freed: it goes with them.
    BuiltinVariable_FreeMap();
    GlobalState_FreeDeclared();
}
