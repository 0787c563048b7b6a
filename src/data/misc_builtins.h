// The miscellaneous builtins of events, alarms, the game speed and variables by name, and their direct entries.
#pragma once
#include <cstdint>

struct RValue;
class CInstance;

#define MISC_BUILTIN(name) void name(RValue& result, CInstance* self, CInstance* other, int argc, RValue* args)

MISC_BUILTIN(F_EventInherited);
MISC_BUILTIN(F_EventPerform);
MISC_BUILTIN(F_EventUser);
MISC_BUILTIN(F_EventPerformObject);
MISC_BUILTIN(F_AlarmSet);
MISC_BUILTIN(F_AlarmGet);
MISC_BUILTIN(F_GameSetSpeed);
MISC_BUILTIN(F_GameGetSpeed);

MISC_BUILTIN(F_VariableGlobalExists);
MISC_BUILTIN(F_VariableGlobalGet);
MISC_BUILTIN(F_VariableGlobalSet);
MISC_BUILTIN(F_VariableInstanceExists);
MISC_BUILTIN(F_VariableInstanceGet);
MISC_BUILTIN(F_VariableInstanceSet);
MISC_BUILTIN(F_VariableInstanceGetNames);
MISC_BUILTIN(F_VariableInstanceNamesCount);
MISC_BUILTIN(F_VariableStructSetPre);
MISC_BUILTIN(F_VariableStructSetPost);
MISC_BUILTIN(F_VariableStructRemove);

#undef MISC_BUILTIN

// Direct entries of compiled game code: the builtins of the same names on self with other.
void F_EventInherited(CInstance* self, CInstance* other);
void F_EventPerform(CInstance* self, CInstance* other, int32_t type, int32_t number);
void F_EventUser(CInstance* self, CInstance* other, int32_t n);
void F_EventPerformObject(CInstance* self, CInstance* other, int32_t object, int32_t type, int32_t number);

// The options ini's value of an extension's option: "<none>" when the extension has no such option.
void F_ExtensionGetString(RValue& result, CInstance* self, CInstance* other, int argc, RValue* args);
