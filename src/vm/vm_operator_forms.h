// The script-object forms of the operator instructions, chosen by bits 8-11 of the word.
#pragma once
#include <cstdint>

struct RValue;
struct VMExec;

// op: 0 add, 1 sub, 2 mul, 3 div, 5 mod; selector 2 is the numeric add.
RValue* VM_ScriptArithmetic(int op, uint32_t selector, uint32_t word, RValue* sp, VMExec* vm);
// op: 0 and, 1 or, 2 xor, 3 shl, 4 shr (bit 15 of the word: the unsigned form).
RValue* VM_ScriptBitwise(int op, uint32_t word, RValue* sp, VMExec* vm);
// neg selector 1 minus, 2 plus; not selector 1 logical, 2 complement.
RValue* VM_ScriptUnary(bool isNot, uint32_t selector, uint32_t word, RValue* sp, VMExec* vm);
