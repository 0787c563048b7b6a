// The instruction handlers the pre-decoded handler arrays point at.
#pragma once
#include <cstdint>

// Declares the functions that carry out single bytecode instructions, all with one signature, so
// that one array of pointers can hold them. Each takes the instruction word, the stack pointer,
// the operand bytes and the interpreter state, and hands back a stack pointer, which is how a
// handler's pops and pushes reach its caller.
struct RValue;
struct VMExec;

#define VM_HANDLER(name) RValue* name(uint32_t word, RValue* sp, const uint8_t* operand, VMExec* vm)

VM_HANDLER(DoPush);
VM_HANDLER(DoPushLocal);
VM_HANDLER(DoPushGlobal);
VM_HANDLER(DoPushBuiltin);
VM_HANDLER(DoPushImmediate);
VM_HANDLER(DoPop);
VM_HANDLER(DoPopLocalFast);
VM_HANDLER(DoDup);
VM_HANDLER(DoConv);
VM_HANDLER(DoConvIntToVariableFast);
VM_HANDLER(DoMul);
VM_HANDLER(DoDiv);
VM_HANDLER(DoRem);
VM_HANDLER(DoMod);
VM_HANDLER(DoAdd);
VM_HANDLER(DoSub);
VM_HANDLER(DoAnd);
VM_HANDLER(DoOr);
VM_HANDLER(DoXor);
VM_HANDLER(DoNeg);
VM_HANDLER(DoNot);
VM_HANDLER(DoShl);
VM_HANDLER(DoShr);
VM_HANDLER(DoSet);
VM_HANDLER(DoBranch);
VM_HANDLER(DoBranchTrue);
VM_HANDLER(DoBranchFalse);
VM_HANDLER(DoCall);
VM_HANDLER(VM_CallScriptFast);
VM_HANDLER(VM_CallBuiltinFast);
VM_HANDLER(DoPushEnv);
VM_HANDLER(DoPopEnv);
VM_HANDLER(DoRet);
VM_HANDLER(DoExit);
VM_HANDLER(DoPopNull);
VM_HANDLER(DoBreak);
