// The bytecode's instruction encoding: opcodes, data types, variable references and lengths.
#pragma once
#include <cstdint>

// Opcode bytes.
enum VMOpcode : uint32_t {
    OP_POPV = 0x05, OP_CONV = 0x07, OP_MUL = 0x08, OP_DIV = 0x09, OP_REM = 0x0A, OP_MOD = 0x0B,
    OP_ADD = 0x0C, OP_SUB = 0x0D, OP_AND = 0x0E, OP_OR = 0x0F, OP_XOR = 0x10, OP_NEG = 0x11,
    OP_NOT = 0x12, OP_SHL = 0x13, OP_SHR = 0x14, OP_SET = 0x15, OP_POP = 0x45, OP_PUSHV = 0x80,
    OP_PUSHI = 0x84, OP_DUP = 0x86, OP_CALLV = 0x99, OP_RET = 0x9C, OP_EXIT = 0x9D, OP_POPZ = 0x9E,
    OP_B = 0xB6, OP_BT = 0xB7, OP_BF = 0xB8, OP_PUSHENV = 0xBA, OP_POPENV = 0xBB, OP_PUSH = 0xC0,
    OP_PUSHLOC = 0xC1, OP_PUSHGLB = 0xC2, OP_PUSHBLTN = 0xC3, OP_CALL = 0xD9, OP_BREAK = 0xFF,
};

// Data types of the type nibbles.
enum VMType : uint32_t {
    TYPE_DOUBLE = 0, TYPE_FLOAT = 1, TYPE_INT = 2, TYPE_LONG = 3, TYPE_BOOL = 4, TYPE_VARIABLE = 5,
    TYPE_STRING = 6, TYPE_DEBUG_STRING = 7, TYPE_DELETE = 8, TYPE_UNDEFINED = 9, TYPE_SHORT = 15,
};

inline bool VMType_IsNumeric(uint32_t type)
{
    return type == TYPE_DOUBLE || type == TYPE_INT || type == TYPE_LONG;
}

// Targets only the interpreter uses.
enum VMTarget : int32_t {
    TARGET_SELF_OR_GLOBAL = -6,
    TARGET_LOCAL = -7,
    TARGET_LOCAL_OR_SELF = -8,
    TARGET_STACK_VALUE = -9,
    TARGET_MEMBER_BY_KEY = -10,
    TARGET_SCOPE_CHAIN = -11,
    TARGET_ENCLOSING = -12,
    TARGET_ENCLOSING_ARGUMENTS = -13,
    TARGET_NOTHING = -14,
    TARGET_ARGUMENTS = -15,
    TARGET_STATICS = -16,
};

constexpr uint32_t OPCODE_UNTYPED = 0x20;
constexpr uint32_t OPCODE_OPERAND = 0x40;

// Variable reference bits.
constexpr uint32_t VARREF_ID_MASK = 0x07FFFFFF;
constexpr uint32_t VARREF_CLEAR_FLAG = 1u << 28;
constexpr uint32_t VARREF_INSTANCE_IN_WORD = 1u << 29;
constexpr uint32_t VARREF_INSTANCE_ID = 1u << 30;
constexpr uint32_t VARREF_NO_INDEX = 1u << 31;

inline uint32_t VM_Opcode(uint32_t word) { return word >> 24; }
inline uint32_t VM_FirstType(uint32_t word) { return (word >> 16) & 0xF; }
inline uint32_t VM_SecondType(uint32_t word) { return (word >> 20) & 0xF; }
inline int32_t VM_Short(uint32_t word) { return int16_t(word & 0xFFFF); }
// Signed 23-bit word offset of the branch instructions.
inline int32_t VM_BranchWords(uint32_t word) { return int32_t(word << 9) >> 9; }

// Operand bytes after the word, by the first data type, when the opcode's bit 6 is set.
inline uint32_t VM_OperandBytes(uint32_t type)
{
    static constexpr uint8_t bytes[16] = {8, 4, 4, 8, 4, 4, 4, 4, 0, 0, 0, 0, 0, 0, 0, 0};
    return bytes[type & 0xF];
}

inline uint32_t VM_InstructionLength(uint32_t word)
{
    return 4 + ((word >> 24) & OPCODE_OPERAND ? VM_OperandBytes(VM_FirstType(word)) : 0);
}

inline bool VM_IsBranch(uint32_t opcode)
{
    return opcode == OP_B || opcode == OP_BT || opcode == OP_BF || opcode == OP_PUSHENV || opcode == OP_POPENV;
}
