// The interpreter's entry, as the code units and the script table reach it: a unit or script whose
// code is bytecode runs in the interpreter (vm/), which stands above the instances and objects its
// instructions read, while event dispatch and function calls below it run code through the units here.
#pragma once

class CCode;
class CInstance;
class ZyObjectBase;
struct RValue;

// Runs the unit's bytecode with self and other. result (may be null) receives a value the code
// returns; locals may be null; args holds argc values, which receive the arguments' final values.
void VM_ExecCode(CCode* code, CInstance* self, CInstance* other, RValue* result, ZyObjectBase* locals, int argc,
                 RValue* args, ZyObjectBase* argumentsObject);
