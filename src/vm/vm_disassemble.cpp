// The bytecode disassembler: offsets, words, bytes, mnemonics with type suffixes and decoded operands.
#include "vm/vm_disassemble.h"

#include <cstdarg>
#include <cstdio>
#include <cstring>

#include "core/console.h"
#include "core/text.h"
#include "script/builtin_table.h"
#include "script/code_variable.h"
#include "vm/vm_buffer.h"
#include "vm/vm_opcodes.h"
#include "script/code_tables.h"

// The low short of the word matters for opcode 0xFF alone, where it selects the operation; for the
// other opcodes it is ignored.
const char* VM_OpcodeName(uint32_t opcode, int32_t subOperation)
{
    switch (opcode) {
    case 0x05: return "popv";
    case 0x07: return "conv";
    case 0x08: return "mul";
    case 0x09: return "div";
    case 0x0A: return "rem";
    case 0x0B: return "mod";
    case 0x0C: return "add";
    case 0x0D: return "sub";
    case 0x0E: return "and";
    case 0x0F: return "or";
    case 0x10: return "xor";
    case 0x11: return "neg";
    case 0x12: return "not";
    case 0x13: return "shl";
    case 0x14: return "shr";
    case 0x15: return "set";
    case 0x45: return "pop";
    case 0x80: return "pushv";
    case 0x84: return "push.i";
    case 0x86: return "dup";
    case 0x99: return "call";
    case 0x9C: return "ret";
    case 0x9D: return "exit";
    case 0x9E: return "popz";
    case 0xB6: return "b";
    case 0xB7: return "bt";
    case 0xB8: return "bf";
    case 0xBA: return "pushenv";
    case 0xBB: return "popenv";
    case 0xC0: return "push";
    case 0xC1: return "push.l";
    case 0xC2: return "push.g";
    case 0xC3: return "push.b";
    case 0xD9: return "call";
    case 0xFF: {
        static const char* const kBreakNames[] = {"chkindex", "pushaf",     "popaf",     "pushac",     "setowner",
                                                  "isstaticok", "setstatic", "savearef", "restorearef"};
        // Negative sub-operations map to the table in reverse sign: -1 gives entry 0, "chkindex",
        // and -9 gives entry 8, "restorearef". A new name needs both the table and this lower
        // limit extended.
        if (subOperation >= -9 && subOperation <= -1)
            return kBreakNames[-subOperation - 1];
        return "break";
    }
    default: return "unknown";
    }
}

static const char* VM_TypeSuffix(uint32_t type)
{
    static const char* const kSuffixes[16] = {".d", ".f", ".i", ".l", ".b", ".v", ".s", ".ds",
                                              ".~", ".u", "",   "",   "",   "",   "",   ".e"};
    // The mask keeps the index within the 16 entries. Types without a suffix give an empty text,
    // so the caller can append the result unconditionally.
    return kSuffixes[type & 0xF];
}

// Appends to the line, never past its end.
static void VM_Append(char* line, size_t size, const char* format, ...) __attribute__((format(printf, 3, 4)));
// Finds the end with strlen, so the line must already be terminated. Text that doesn't fit is cut
// by vsnprintf, and a full line is left unchanged.
static void VM_Append(char* line, size_t size, const char* format, ...)
{
    size_t used = std::strlen(line);
    if (used + 1 >= size)
        return;
    va_list list;
    va_start(list, format);
    std::vsnprintf(line + used, size - used, format, list);
    va_end(list);
}

// The column is a minimum: text that already reaches it gets no padding and isn't cut. One byte is
// kept for the terminator.
static void VM_PadTo(char* line, size_t size, size_t column)
{
    size_t used = std::strlen(line);
    while (used < column && used + 1 < size)
        line[used++] = ' ';
    line[used] = '\0';
}

// Decodes the operand by the word's first type. It reads up to eight bytes without a length check,
// so the caller must know that the whole instruction is present.
static void VM_AppendOperand(char* line, size_t size, uint32_t word, const uint8_t* operand)
{
    uint32_t opcode = VM_Opcode(word);
    uint32_t type = VM_FirstType(word);
    switch (type) {
    case TYPE_DOUBLE: {
        double d;
        std::memcpy(&d, operand, 8);
        VM_Append(line, size, "%f", d);
        return;
    }
    case TYPE_FLOAT: {
        float f;
        std::memcpy(&f, operand, 4);
        VM_Append(line, size, "%f", double(f));
        return;
    }
    case TYPE_INT: {
        int32_t i;
        std::memcpy(&i, operand, 4);
        // A call prints the builtin's name when the index lies in the table; script and extension
        // indexes stay numbers.
        if (opcode == OP_CALL && i >= 0 && i < FUNCTION_INDEX_SCRIPT && i < g_BuiltinFunctions.count)
            VM_Append(line, size, "%s", g_BuiltinFunctions.rows[i].name);
        else
            VM_Append(line, size, "%d", i);
        return;
    }
    case TYPE_LONG: {
        int64_t l;
        std::memcpy(&l, operand, 8);
        VM_Append(line, size, "%lld", static_cast<long long>(l));
        return;
    }
    // A bool takes four bytes in the code, and any nonzero value prints as true.
    case TYPE_BOOL: {
        int32_t b;
        std::memcpy(&b, operand, 4);
        VM_Append(line, size, "%s", b ? "true" : "false");
        return;
    }
    case TYPE_VARIABLE: {
        uint32_t ref;
        std::memcpy(&ref, operand, 4);
        // Without this flag the word doesn't carry the instance, so the variable's name can't be
        // looked up.
        if (!(ref & VARREF_INSTANCE_IN_WORD)) {
            VM_Append(line, size, "$unknown$");
            return;
        }
        // Instance ids are shifted up by 100000 to tell them from the other instance numbers: a
        // short of 5 with the flag set becomes 100005.
        int32_t instance = VM_Short(word) + ((ref & VARREF_INSTANCE_ID) ? 100000 : 0);
        const char* name = Code_Variable_GetName(nullptr, instance, int32_t(ref & VARREF_ID_MASK));
        VM_Append(line, size, "$%s$", name ? name : "");
        return;
    }
    case TYPE_STRING:
    case TYPE_DEBUG_STRING: {
        int32_t n;
        std::memcpy(&n, operand, 4);
        // The lookup hands over a reference, which is released once the text has been copied into
        // the line.
        RefString* record = type == TYPE_STRING ? CodeStrings_NewGameString(n) : CodeStrings_NewDebugString(n);
        VM_Append(line, size, "\"%s\"", record && record->text ? record->text : "");
        if (record)
            RefString_Release(record);
        return;
    }
    default: return;
    }
}

// Prints one instruction and returns the offset of the next. It doesn't know the code's size, so
// the caller must make sure that the whole instruction can be read.
int32_t VM_DisassembleInstruction(const char* name, const uint8_t* code, int32_t offset, tagIConsole* console)
{
    (void)name;
    uint32_t word;
    std::memcpy(&word, code + offset, 4);
    uint32_t opcode = VM_Opcode(word);
    int32_t length = int32_t(VM_InstructionLength(word));
    char line[512];
    std::snprintf(line, sizeof line, "[%08x] %08x : ", unsigned(offset), word);
    // Shows the bytes in memory order, so on a little-endian machine the first four appear
    // reversed against the word printed before them.
    for (int32_t i = 0; i < length; i++)
        VM_Append(line, sizeof line, "%02x", code[offset + i]);
    // The prefix takes 22 columns, so a four-byte instruction ends at column 30 and gets six
    // spaces.
    VM_PadTo(line, sizeof line, 36);
    VM_Append(line, sizeof line, "%s", VM_OpcodeName(opcode, VM_Short(word)));
    bool untyped = opcode & OPCODE_UNTYPED;
    // Typed opcodes with bit 0x80 show one type and the rest show two: conv, opcode 0x07, with
    // types 2 and 5 prints as conv.i.v.
    bool singleType = !untyped && (opcode & 0x80);
    if (!untyped) {
        VM_Append(line, sizeof line, "%s", VM_TypeSuffix(VM_FirstType(word)));
        if (!singleType)
            VM_Append(line, sizeof line, "%s", VM_TypeSuffix(VM_SecondType(word)));
    }
    VM_PadTo(line, sizeof line, 46);
    // Both the flag and a length above four are required, so operand bytes are read only where the
    // instruction has some.
    bool hasOperand = (opcode & OPCODE_OPERAND) && length > 4;
    // The order matters: push.i has its value in the word itself, and an untyped opcode without
    // operand is shown as a branch. The target is counted in four-byte words from the
    // instruction's own offset, so three words at 0x20 give 0x0000002c.
    if (opcode == OP_PUSHI)
        VM_Append(line, sizeof line, "%d", VM_Short(word));
    else if (untyped && !hasOperand)
        VM_Append(line, sizeof line, "0x%08x", unsigned(offset + 4 * VM_BranchWords(word)));
    else if (hasOperand)
        VM_AppendOperand(line, sizeof line, word, code + offset + 4);
    else if (VM_FirstType(word) == TYPE_SHORT)
        VM_Append(line, sizeof line, "%d", VM_Short(word));
    console->Output("%s\n", line);
    return offset + length;
}

// Walks the code from its start, each instruction's length giving the next offset. A missing
// buffer or code prints nothing.
void VM_Disassemble(const char* name, const VMBuffer* buffer, tagIConsole* console)
{
    if (!buffer || !buffer->m_code)
        return;
    int32_t offset = 0;
    // The word needs four bytes before its length can be worked out; a shorter rest at the end is
    // left unprinted.
    while (offset + 4 <= buffer->m_size) {
        uint32_t word;
        std::memcpy(&word, buffer->m_code + offset, 4);
        if (offset + int32_t(VM_InstructionLength(word)) > buffer->m_size)
            break; // a cut instruction: nothing to read past the code
        offset = VM_DisassembleInstruction(name, buffer->m_code, offset, console);
    }
}
