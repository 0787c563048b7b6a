// The one-time pre-decoding of a VMBuffer (VMBuffer::Prepare, defined here) and the handler table
// its handler arrays index; the buffer record itself is the code unit's (script/code_buffer.h).
#pragma once
#include <cstdint>

#include "script/vm_state.h"

struct RValue;
struct VMExec;

// Every instruction handler: (instruction word, stack pointer, operand bytes, state) -> new stack pointer.
using VMHandler = RValue* (*)(uint32_t word, RValue* sp, const uint8_t* operand, VMExec* vm);

// The handler of a word as it is now, without the pre-decoded arrays.
VMHandler VM_HandlerOfWord(uint32_t word, const uint8_t* operand);
// The handler table: the 32 handlers by the opcode's low five bits, then the pre-decoded forms.
constexpr int32_t VM_HANDLER_COUNT = 36;
extern const VMHandler VM_HandlerTable[VM_HANDLER_COUNT];

// The handler an entry of a pre-decoded handler array stands for.
inline VMHandler VM_HandlerAt(uint8_t index)
{
    return VM_HandlerTable[index < VM_HANDLER_COUNT ? index : 30];
}
