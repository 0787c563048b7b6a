// The builtin variable table: one row per builtin variable, its id the row index; and the variables over
// script execution's own state.
#pragma once
#include <cstdint>

struct RValue;
class CInstance;

using BuiltinVariableGetter = bool (*)(CInstance* self, int arrayIndex, RValue* out);
using BuiltinVariableSetter = bool (*)(CInstance* self, int arrayIndex, const RValue* value);

constexpr int32_t BUILTIN_VARIABLE_MAX_ROWS = 500;
// Every id up to this is a builtin id by the unsigned test; only rows below the row count exist.
constexpr uint32_t BUILTIN_VARIABLE_ID_LIMIT = 9999;

struct BuiltinVariable {
    char* name;
    BuiltinVariableGetter getter;
    BuiltinVariableSetter setter;
    uint8_t settable;
};

template <typename K, typename V, typename Traits>
class CHashMap;
struct CHashMapStringKey;

struct BuiltinVariableTable {
    BuiltinVariable rows[BUILTIN_VARIABLE_MAX_ROWS];
    int32_t count;
    int32_t firstGlobal; // rows below it are instance builtins
    CHashMap<const char*, int32_t, CHashMapStringKey>* names;
};

extern BuiltinVariableTable g_BuiltinVariables;

// Accessor folders hand their accessors over by name before Variable_BuiltIn_Init; false for a
// name that is no builtin variable. A read-only variable never takes a setter.
bool BuiltinVariable_Provide(const char* name, BuiltinVariableGetter getter, BuiltinVariableSetter setter);
// Forgets every accessor handed over (tests and shutdown).
void BuiltinVariable_ClearProvided();

// Empties the table and registers every builtin variable in its fixed order.
void Variable_BuiltIn_Init();
void Variable_BuiltIn_RegisterInstance();
void Variable_BuiltIn_RegisterGlobal();
// A null getter stands for "reads nothing".
void Variable_BuiltIn_Add(const char* name, BuiltinVariableGetter getter, BuiltinVariableSetter setter);
// Exact, case-sensitive; -1 when absent.
int32_t Variable_BuiltIn_Find(const char* name);
const char* Variable_BuiltIn_GetName(int32_t id);
// Frees the row names, empties the table and frees the global-declared flags.
void Variable_Shutdown();

inline bool Variable_BuiltIn_IsRow(int32_t id)
{
    return static_cast<uint32_t>(id) < static_cast<uint32_t>(g_BuiltinVariables.count);
}

// Builtin variables over script execution's own state, handed to the builtin variable table by name.

// The size of the texture pages made for fonts created at run time.
extern int32_t g_FontTexturePageSize;

void Script_ProvideVariables();
