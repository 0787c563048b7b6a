// Variables reached by name at run time: globals, the variables of instances and the properties of
// structs.
#pragma once

struct RValue;
class CInstance;

#define VARIABLE_BUILTIN(name) void name(RValue& result, CInstance* self, CInstance* other, int argc, RValue* args)

VARIABLE_BUILTIN(F_VariableGlobalExists);
VARIABLE_BUILTIN(F_VariableGlobalGet);
VARIABLE_BUILTIN(F_VariableGlobalSet);
VARIABLE_BUILTIN(F_VariableInstanceExists);
VARIABLE_BUILTIN(F_VariableInstanceGet);
VARIABLE_BUILTIN(F_VariableInstanceSet);
VARIABLE_BUILTIN(F_VariableInstanceGetNames);
VARIABLE_BUILTIN(F_VariableInstanceNamesCount);
VARIABLE_BUILTIN(F_VariableStructSetPre);
VARIABLE_BUILTIN(F_VariableStructSetPost);
VARIABLE_BUILTIN(F_VariableStructRemove);

#undef VARIABLE_BUILTIN
