// Variable access by id: builtin, instance, global and struct variables, directly or through a target.
#pragma once
#include <cstdint>

#include "core/object_model.h"
#include "core/rvalue.h"
#include "script/builtin_variable.h"

class CInstance;

// Targets as compiled code and the interpreter pass them; 0..99999 an object index, 100000 up an instance id.
enum VariableTarget : int32_t {
    TARGET_SELF = -1,
    TARGET_OTHER = -2,
    TARGET_ALL = -3,
    TARGET_NOONE = -4,
    TARGET_GLOBAL = -5,
};

// Set when a target named no instance; read by the interpreter's reports.
extern bool g_VariableNoInstance;

bool Variable_BuiltIn_Get(CInstance* self, int32_t id, int32_t arrayIndex, RValue* out);
// Every case of the reads and writes below; they handle the frequent ones inline first.
bool Variable_GetFromObjectAny(ZyObjectBase* obj, int32_t id, int32_t arrayIndex, RValue* out, bool forWrite, bool grow);
bool Variable_SetOnObjectAny(ZyObjectBase* obj, int32_t id, int32_t arrayIndex, const RValue* value);

// A builtin row's id that an object answers with the row's accessors.
inline bool Variable_IsAccessorRow(const ZyObjectBase* obj, int32_t id)
{
    return id >= g_BuiltinVariables.firstGlobal || obj->m_objectKind == OBJECT_KIND_INSTANCE;
}

// Kinds copied and overwritten bitwise: nothing to count, release or show the write barrier.
inline bool Variable_IsBitwiseKind(uint32_t kind)
{
    constexpr uint32_t kinds = (1u << VALUE_REAL) | (1u << VALUE_UNDEFINED) | (1u << VALUE_INT64) | (1u << VALUE_BOOL);
    kind &= RVALUE_KIND_MASK;
    return kind < 32 && ((1u << kind) & kinds);
}

inline bool Variable_GetFromObject(ZyObjectBase* obj, int32_t id, int32_t arrayIndex, RValue* out, bool forWrite,
                                   bool grow)
{
    if (static_cast<uint32_t>(id) < BUILTIN_VARIABLE_MAX_ROWS && Variable_BuiltIn_IsRow(id) && Variable_IsAccessorRow(obj, id)) {
        out->kind = VALUE_UNSET;
        return g_BuiltinVariables.rows[id].getter(reinterpret_cast<CInstance*>(obj), arrayIndex, out);
    }
    if (arrayIndex == ARRAY_INDEX_NONE && !forWrite) {
        const RValue* slot = Object_SlotForId(obj, id);
        if (slot && Variable_IsBitwiseKind(slot->kind)) {
            *out = *slot;
            return true;
        }
    }
    return Variable_GetFromObjectAny(obj, id, arrayIndex, out, forWrite, grow);
}

inline bool Variable_SetOnObject(ZyObjectBase* obj, int32_t id, int32_t arrayIndex, const RValue* value)
{
    if (static_cast<uint32_t>(id) < BUILTIN_VARIABLE_MAX_ROWS && Variable_BuiltIn_IsRow(id) && Variable_IsAccessorRow(obj, id)) {
        BuiltinVariableSetter setter = g_BuiltinVariables.rows[id].setter;
        if (setter)
            return setter(reinterpret_cast<CInstance*>(obj), arrayIndex, value);
    } else if (arrayIndex == ARRAY_INDEX_NONE) {
        RValue* slot = Object_SlotForId(obj, id);
        uint32_t kind = value->kind;
        if (slot && Variable_IsBitwiseKind(slot->kind) && Variable_IsBitwiseKind(kind)) {
            // By words: a 16-byte load of a value just stored in parts would stall on the store buffer.
            slot->v64 = value->v64;
            slot->flags = value->flags;
            slot->kind = kind;
            return true;
        }
    }
    return Variable_SetOnObjectAny(obj, id, arrayIndex, value);
}

// Reports its failures.
bool Variable_GetFromTarget(int32_t target, int32_t id, int32_t arrayIndex, RValue* out, bool forWrite, bool grow);
// The read by target without flags, reporting once.
bool Variable_GetFromTargetChecked(int32_t target, int32_t id, int32_t arrayIndex, RValue* out);
// Silent raw slot writes, builtin ids included; true also when nothing was written.
bool Variable_SetOnTarget(int32_t target, int32_t id, int32_t arrayIndex, const RValue* value);
// Builtin-aware; reports its failures.
bool Variable_SetOnTargetChecked(int32_t target, int32_t id, int32_t arrayIndex, const RValue* value);
bool Variable_GetFromFirstInstance(int32_t target, int32_t id, int32_t arrayIndex, RValue* out, bool forWrite,
                                   bool grow);

// A holder is an object value, or a number naming a target.
bool Variable_GetFromValueEx(const RValue* holder, int32_t id, int32_t arrayIndex, RValue* out, bool forWrite,
                             bool grow);
void Variable_GetFromValue(const RValue* holder, int32_t id, int32_t arrayIndex, RValue* out);
bool Variable_SetOnValue(const RValue* holder, int32_t id, int32_t arrayIndex, const RValue* value);
bool Variable_SetOnValueChecked(const RValue* holder, int32_t id, int32_t arrayIndex, const RValue* value);

// The instance a target names for a builtin accessor call; reports and gives null when none.
CInstance* Variable_FindTargetInstance(int32_t target);
const char* Variable_TargetTypeName(CInstance* self, CInstance* other, int32_t target);
