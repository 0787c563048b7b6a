// The interpreter's entry: running code and interpreter errors.
#pragma once
#include <cstdint>

#include "vm/vm_buffer.h"
#include "script/vm_state.h"

class CCode;
class CInstance;
class ZyObjectBase;
struct RValue;

// Runs the unit's bytecode with self and other. result (may be null) receives a value the code
// returns; locals may be null; args holds argc values, which receive the arguments' final values.
void VM_ExecCode(CCode* code, CInstance* self, CInstance* other, RValue* result, ZyObjectBase* locals, int argc,
                 RValue* args, ZyObjectBase* argumentsObject);
// An interpreter error: raised as RaiseError does; while errors are caught, the current run ends
// after the handler that met it.
void VM_Error(const char* format, ...) __attribute__((format(printf, 1, 2)));

