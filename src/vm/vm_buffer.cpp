// The pre-decoding of bytecode: checking code once and marking each instruction's handler and fast form.
#include "vm/vm_buffer.h"

#include <cstring>

#include "core/memory_manager.h"
#include "script/builtin_table.h"
#include "vm/vm_fast_ops.h"
#include "vm/vm_handlers.h"
#include "vm/vm_opcodes.h"


// A handler array holds indices into the table, one byte per instruction.
enum : uint8_t { HANDLER_POP_LOCAL = 32, HANDLER_CALL_SCRIPT, HANDLER_CALL_BUILTIN, HANDLER_CONV_INT_TO_VARIABLE };
// Entries 0 to 31 are reached by the low five bits of an opcode, and the last four by the HANDLER_
// values, which start at 32. Both orders are fixed: moving an entry redirects every handler index
// already stored.
const VMHandler VM_HandlerTable[VM_HANDLER_COUNT] = {
    DoPush, DoPushLocal, DoPushGlobal, DoPushBuiltin, DoPushImmediate, DoPop, DoDup, DoConv,
    DoMul, DoDiv, DoRem, DoMod, DoAdd, DoSub, DoAnd, DoOr,
    DoXor, DoNeg, DoNot, DoShl, DoShr, DoSet, DoBranch, DoBranchTrue,
    DoBranchFalse, DoCall, DoPushEnv, DoPopEnv, DoRet, DoExit, DoPopNull, DoPopNull,
    DoPopLocalFast, VM_CallScriptFast, VM_CallBuiltinFast, DoConvIntToVariableFast,
};

// Decoding stops at the first opcode not listed here, so a new instruction must be added before
// code using it can be prepared.
static bool VM_KnownOpcode(uint32_t opcode)
{
    switch (opcode) {
    case OP_POPV: case OP_CONV: case OP_MUL: case OP_DIV: case OP_REM: case OP_MOD: case OP_ADD:
    case OP_SUB: case OP_AND: case OP_OR: case OP_XOR: case OP_NEG: case OP_NOT: case OP_SHL:
    case OP_SHR: case OP_SET: case OP_POP: case OP_PUSHV: case OP_PUSHI: case OP_DUP: case OP_CALLV:
    case OP_RET: case OP_EXIT: case OP_POPZ: case OP_B: case OP_BT: case OP_BF: case OP_PUSHENV:
    case OP_POPENV: case OP_PUSH: case OP_PUSHLOC: case OP_PUSHGLB: case OP_PUSHBLTN: case OP_CALL:
    case OP_BREAK:
        return true;
    default:
        return false;
    }
}

static int32_t VM_ReadOperandInt(const uint8_t* p)
{
    int32_t v;
    std::memcpy(&v, p, 4);
    return v;
}

// Picks a fast handler only when the word fits its pattern exactly; otherwise the low five opcode
// bits choose the general one. For an int-typed call it reads four operand bytes, so the
// instruction must lie wholly inside the code.
static uint8_t VM_HandlerIndexOfWord(uint32_t word, const uint8_t* operand)
{
    uint32_t opcode = VM_Opcode(word);
    if (opcode == OP_POP && (word & 0xFFFFFF) == 0x55FFF9)
        return HANDLER_POP_LOCAL;
    if (opcode == OP_CALL && VM_FirstType(word) == TYPE_INT) {
        // The function index splits calls into builtins, from 0 up to FUNCTION_INDEX_SCRIPT, and
        // scripts from there on. Negative values and those from FUNCTION_INDEX_EXTENSION - 1
        // upward keep the general handler.
        int32_t v = VM_ReadOperandInt(operand);
        if (v >= FUNCTION_INDEX_SCRIPT && v < FUNCTION_INDEX_EXTENSION - 1)
            return HANDLER_CALL_SCRIPT;
        if (v >= 0 && v < FUNCTION_INDEX_SCRIPT)
            return HANDLER_CALL_BUILTIN;
    }
    if (opcode == OP_CONV && (word & 0xFF0F00) == 0x520000)
        return HANDLER_CONV_INT_TO_VARIABLE;
    return uint8_t(opcode & 0x1F);
}

VMHandler VM_HandlerOfWord(uint32_t word, const uint8_t* operand)
{
    return VM_HandlerTable[VM_HandlerIndexOfWord(word, operand)];
}

// What cannot be known about an instruction before it runs is checked by its handler; this is the rest.
static bool VM_InstructionSound(uint32_t word, const uint8_t* operand, int32_t offset, int32_t size,
                                      const int32_t* map)
{
    uint32_t opcode = VM_Opcode(word);
    bool earlyExit = opcode == OP_POPENV && ((word >> 16) & 0xFF) == 0xF0; // does not branch
    if (VM_IsBranch(opcode) && !earlyExit) {
        // Branches count in words from their own start: at offset 8, a distance of 3 leads to 8 +
        // 12 = 20. The sum is 64-bit so that it cannot overflow.
        int64_t target = int64_t(offset) + 4 * int64_t(VM_BranchWords(word));
        if (target < 0 || target > size)
            return false;
        // The end of the code is a valid target. Anywhere else the map must show an instruction
        // start, which keeps a branch from landing on an operand.
        return target == size || map[target / 4] >= 0;
    }
    if (opcode == OP_CALLV && VM_FirstType(word) != TYPE_VARIABLE)
        return false;
    if (opcode == OP_CALL) {
        if (VM_FirstType(word) != TYPE_INT)
            return false;
        int32_t v = VM_ReadOperandInt(operand);
        // Builtin indices are checked against the table's count; script and higher indices pass
        // here unchecked.
        if (v < 0 || (v < FUNCTION_INDEX_SCRIPT && v >= g_BuiltinFunctions.count))
            return false;
    }
    return true;
}

// Works in three passes: count the instructions, fill the arrays, then check branches and calls.
// Bad code still yields a result, with badOffset at the first fault found and -1 meaning none.
static VMDecoded* VM_DecodeCode(const uint8_t* code, int32_t size)
{
    auto* d = static_cast<VMDecoded*>(MemoryManager::Alloc(sizeof(VMDecoded), __FILE__, __LINE__, true));
    d->code = code;
    d->size = size;
    d->sharers = 1;
    d->badOffset = -1;
    int32_t words = size / 4;
    int32_t count = 0;
    int32_t end = words * 4;
    int32_t o = 0;
    while (o < end) {
        uint32_t word;
        std::memcpy(&word, code + o, 4);
        uint32_t length = VM_InstructionLength(word);
        if (int64_t(o) + length > end || !VM_KnownOpcode(VM_Opcode(word))) {
            d->badOffset = o;
            break;
        }
        count++;
        o += int32_t(length);
    }
    // Bytes left after the last whole word are a fault: a size of 10 gives two words and badOffset
    // 8.
    if (d->badOffset < 0 && end != size)
        d->badOffset = end;
    d->count = count;
    d->handlers = static_cast<uint8_t*>(MemoryManager::Alloc(size_t(count + 1), __FILE__, __LINE__, true));
    d->map = static_cast<int32_t*>(MemoryManager::Alloc(sizeof(int32_t) * size_t(words + 1), __FILE__, __LINE__, true));
    d->ops = static_cast<uint8_t*>(MemoryManager::Alloc(size_t(words + 1), __FILE__, __LINE__, true));
    // One entry past the last word, so a walk over the ops meets an end mark.
    d->ops[words] = FAST_END;
    // Words that stay -1 are no instruction start. An eight-byte instruction followed by a
    // four-byte one gives 0, -1, 1.
    for (int32_t i = 0; i < words; i++)
        d->map[i] = -1;
    o = 0;
    for (int32_t n = 0; n < count; n++) {
        uint32_t word;
        std::memcpy(&word, code + o, 4);
        d->map[o / 4] = n;
        d->handlers[n] = VM_HandlerIndexOfWord(word, code + o + 4);
        d->ops[o / 4] = VM_FastOpOfWord(word, code + o + 4);
        o += int32_t(VM_InstructionLength(word));
    }
    // The extra entry after the last instruction holds the handler index of OP_POPZ.
    d->handlers[count] = OP_POPZ & 0x1F;
    VM_FuseFastOps(code, words * 4, d->ops);
    // Branch targets need the whole map.
    o = 0;
    for (int32_t n = 0; n < count && d->badOffset < 0; n++) {
        uint32_t word;
        std::memcpy(&word, code + o, 4);
        if (!VM_InstructionSound(word, code + o + 4, o, size, d->map))
            d->badOffset = o;
        o += int32_t(VM_InstructionLength(word));
    }
    return d;
}



// Safe to call repeatedly, as a prepared buffer returns at once. Buffers over the same code block
// and size share one decoded record, and sharers counts them.
void VMBuffer::Prepare(VMBuffer* buffer)
{
    if (buffer->m_decoded)
        return;
    VMDecoded* registered = buffer->m_code ? VMBuffer_FindDecoded(buffer->m_code) : nullptr;
    VMDecoded* d;
    if (registered && registered->size == buffer->m_size) {
        d = registered;
        d->sharers++;
    } else {
        d = VM_DecodeCode(buffer->m_code, buffer->m_size);
        // A block seen before with another size keeps its registered arrays; this one decodes alone.
        if (!registered && buffer->m_code)
            VMBuffer_RegisterDecoded(d);
    }
    buffer->m_decoded = d;
    // These point into the shared record and are not copies, so they are valid only as long as it
    // is.
    buffer->m_handlers = d->handlers;
    buffer->m_map = d->map;
    buffer->m_ops = d->ops;
}
