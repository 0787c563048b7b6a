// The interpreter stack: its pool, room, growth, frame bounds and the error of malformed code.
#pragma once
#include <cstdint>

#include "core/rvalue.h"
#include "core/size_class_pools.h"
#include "vm/vm_exec.h"

class CScript;

// Stacks come from g_InterpreterStackPool: 32 KB elements, 31 to a 1 MB page; a run uses the lower
// 16 KB of its element.
constexpr int32_t VM_STACK_BYTES = 16384;
constexpr int32_t VM_STACK_SLOTS = VM_STACK_BYTES / 16;
// Growth stops here, so runaway recursion cannot take all memory: deeper code fails with a stack overflow.
constexpr int64_t VM_STACK_MAX_BYTES = int64_t(4) << 20;
// A script call grows the stack when fewer slots than this are left below the stack pointer.
constexpr int32_t VM_CALL_HEADROOM = 1024 / 16;
constexpr int32_t VM_FRAME_SLOTS = int32_t(sizeof(VMFrame) / sizeof(RValue));
// Room every handler may use without asking.
constexpr int32_t VM_STACK_SPARE = 8;

static_assert(sizeof(VMFrame) % sizeof(RValue) == 0);

// A larger stack block holding at least `slots` more free slots; the frames, arguments and the
// given stack pointer move with it. Raises "VM_CallScript :: stack overflow" past the limit and
// then answers null.
RValue* VM_GrowStack(VMExec* vm, RValue* sp, int64_t slots);

// sp with room for n more items (and the spare), moved when the stack had to grow; null after an error.
inline RValue* VM_Room(VMExec* vm, RValue* sp, int64_t n)
{
    if (sp - vm->pStackBase >= n + VM_STACK_SPARE)
        return sp;
    return VM_GrowStack(vm, sp, n + VM_STACK_SPARE);
}

// Items of the current frame above sp.
inline int64_t VM_Items(const VMExec* vm, const RValue* sp)
{
    return reinterpret_cast<const RValue*>(vm->pFrame) - sp;
}

// Under the game's arguments option the locals' first slot holds the arguments object.
void VM_SetArgumentsSlot(ZyObjectBase* locals, ZyObjectBase* argumentsObject);

// "VM_ExecCode :: malformed bytecode in %s at offset %d" at the current instruction; returns sp.
RValue* VM_Malformed(VMExec* vm, RValue* sp);
// Counts one unit of the instruction budget; false (the error raised) once it is spent.
bool VM_Tick(VMExec* vm);

// Whether runs take the checking loop now.
bool VM_CheckingLoopWanted();
// The fast loop from the state's pc: returns when the code of depth 0 ends, the run is stopped, an
// exception is to be caught further out, or (with vm->checking set) the checking loop is to go on.
RValue* VM_RunFast(VMExec* vm, RValue* sp);
// Resumes at the try handler the exception search chose in this run; returns the stack pointer there.
RValue* VM_ResumeCatch(VMExec* vm);

// Makes the callee's frame current; returns the new stack pointer (the frame itself).
RValue* VM_CallScript(CScript* script, int argc, RValue* sp, VMExec* vm, ZyObjectBase* locals,
                      ZyObjectBase* argumentsObject);

// The value items take on the stack for each immediate type.
inline void VM_SetInt(RValue* slot, int32_t v)
{
    slot->v64 = 0;
    slot->v32 = v;
    slot->flags = 0;
    slot->kind = VALUE_INT32;
}

inline void VM_SetReal(RValue* slot, double v)
{
    slot->real = v;
    slot->flags = 0;
    slot->kind = VALUE_REAL;
}

inline void VM_SetUndefined(RValue* slot)
{
    slot->v64 = 0;
    slot->flags = 0;
    slot->kind = VALUE_UNDEFINED;
}
