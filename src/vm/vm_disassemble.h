// The bytecode disassembler: one line per instruction with its bytes, mnemonic and operand.
#pragma once
#include <cstdint>

class tagIConsole;
class VMBuffer;

// The opcode's mnemonic; break sub-operations -9 to -1 print their own names.
const char* VM_OpcodeName(uint32_t opcode, int32_t subOperation);
// Writes the instruction at offset; returns the offset of the next one.
int32_t VM_DisassembleInstruction(const char* name, const uint8_t* code, int32_t offset, tagIConsole* console);
// Every instruction of the buffer in order.
void VM_Disassemble(const char* name, const VMBuffer* buffer, tagIConsole* console);
