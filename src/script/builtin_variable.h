// The builtin variable table: one row per builtin variable, its id the row index; the variables over
// script execution's own state; and the value conversions and shared string records that the
// accessors of every folder use.
#pragma once
#include <cmath>
#include <cstdint>

#include "core/rvalue.h"

class CInstance;
struct RefString;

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

// Value conversions shared by the builtin variable accessors of every folder.

inline bool BuiltinValue_Real(RValue* out, double value)
{
    out->real = value;
    out->flags = 0;
    out->kind = VALUE_REAL;
    return true;
}

inline bool BuiltinValue_Undefined(RValue* out)
{
    out->v64 = 0;
    out->flags = 0;
    out->kind = VALUE_UNDEFINED;
    return true;
}

// A new string value holding a copy of text (null reads as empty).
inline bool BuiltinValue_String(RValue* out, const char* text)
{
    out->flags = 0;
    RValue_InitString(out, text ? text : "");
    return true;
}

// A real is taken as it is; any other kind goes through RValue_ToReal and its errors.
inline double BuiltinValue_ToReal(const RValue* value)
{
    return RValue_Kind(value) == VALUE_REAL ? value->real : RValue_ToReal(value);
}

// Truncation toward zero, clamped to int32; NaN gives 0.
inline int32_t BuiltinValue_Truncate(double x)
{
    if (std::isnan(x))
        return 0;
    if (x <= -2147483648.0)
        return INT32_MIN;
    if (x >= 2147483647.0)
        return INT32_MAX;
    return static_cast<int32_t>(x);
}

// Nearest integer, ties to even, clamped to int32; NaN gives 0.
inline int32_t BuiltinValue_Round(double x)
{
    if (std::isnan(x))
        return 0;
    return BuiltinValue_Truncate(std::nearbyint(x));
}

// lrint of the value above 0: 0.5 is false, 0.51 true.
inline bool BuiltinValue_Flag(double x)
{
    return BuiltinValue_Round(x) > 0;
}

// The array index 0..count-1, else 0 (the no-index marker included).
inline int32_t BuiltinValue_Slot(int32_t arrayIndex, int32_t count)
{
    return static_cast<uint32_t>(arrayIndex) < static_cast<uint32_t>(count) ? arrayIndex : 0;
}

// A builtin variable kept as a shared string record: captions and error_last.
// The stored record shared into out, or the empty string when none is stored.
void StringVariable_Get(RefString* stored, RValue* out);
// A new string of the text in directory form: "/" appended unless it ends in '/' or '\\'; null or
// empty gives "/".
bool StringVariable_Directory(RValue* out, const char* text);
// A string value's record replaces the stored one; any other value leaves none.
void StringVariable_Set(RefString** stored, const RValue* value);
