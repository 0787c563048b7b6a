// Variable access by id: builtin, instance, global and struct variables, directly or through a target.
#pragma once
#include <cstdint>

struct RValue;
class CInstance;
class ZyObjectBase;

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
bool Variable_GetFromObject(ZyObjectBase* obj, int32_t id, int32_t arrayIndex, RValue* out, bool forWrite, bool grow);
bool Variable_SetOnObject(ZyObjectBase* obj, int32_t id, int32_t arrayIndex, const RValue* value);

// Reports its failures.
bool Variable_GetFromTarget(int32_t target, int32_t id, int32_t arrayIndex, RValue* out, bool forWrite, bool grow);
// The read by target without flags, reporting once.
bool Variable_GetFromTargetChecked(int32_t target, int32_t id, int32_t arrayIndex, RValue* out);
// Silent; true also when nothing was written.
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
