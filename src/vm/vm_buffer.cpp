// Bytecode buffers: checking and pre-decoding code once, the registry that shares it, the writer.
#include "vm/vm_buffer.h"

#include <cstring>
#include <new>

#include "core/hash_map.h"
#include "core/memory_manager.h"
#include "script/builtin_table.h"
#include "vm/vm_fast_ops.h"
#include "vm/vm_handlers.h"
#include "vm/vm_opcodes.h"

namespace {
struct VMCodeKey {
    static uint32_t Hash(const uint8_t* key) { return uint32_t(reinterpret_cast<uintptr_t>(key)) + 1u; }
    static bool Equals(const uint8_t* a, const uint8_t* b) { return a == b; }
};
using VMCodeRegistry = CHashMap<const uint8_t*, VMDecoded*, VMCodeKey>;
}

// Code pointer -> the arrays prepared for it. Made on first use; lives for the process.
static VMCodeRegistry* VMBuffer_Registry()
{
    static VMCodeRegistry* registry;
    if (!registry) {
        void* block = MemoryManager::Alloc(sizeof(VMCodeRegistry), __FILE__, __LINE__, true);
        registry = new (block) VMCodeRegistry(8);
    }
    return registry;
}

// A handler array holds indices into the table, one byte per instruction.
enum : uint8_t { HANDLER_POP_LOCAL = 32, HANDLER_CALL_SCRIPT, HANDLER_CALL_BUILTIN, HANDLER_CONV_INT_TO_VARIABLE };
const VMHandler VM_HandlerTable[VM_HANDLER_COUNT] = {
    DoPush, DoPushLocal, DoPushGlobal, DoPushBuiltin, DoPushImmediate, DoPop, DoDup, DoConv,
    DoMul, DoDiv, DoRem, DoMod, DoAdd, DoSub, DoAnd, DoOr,
    DoXor, DoNeg, DoNot, DoShl, DoShr, DoSet, DoBranch, DoBranchTrue,
    DoBranchFalse, DoCall, DoPushEnv, DoPopEnv, DoRet, DoExit, DoPopNull, DoPopNull,
    DoPopLocalFast, VM_CallScriptFast, VM_CallBuiltinFast, DoConvIntToVariableFast,
};


static bool VMBuffer_KnownOpcode(uint32_t opcode)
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

static int32_t VMBuffer_ReadInt(const uint8_t* p)
{
    int32_t v;
    std::memcpy(&v, p, 4);
    return v;
}

static uint8_t VM_HandlerIndexOfWord(uint32_t word, const uint8_t* operand)
{
    uint32_t opcode = VM_Opcode(word);
    if (opcode == OP_POP && (word & 0xFFFFFF) == 0x55FFF9)
        return HANDLER_POP_LOCAL;
    if (opcode == OP_CALL && VM_FirstType(word) == TYPE_INT) {
        int32_t v = VMBuffer_ReadInt(operand);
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
static bool VMBuffer_InstructionSound(uint32_t word, const uint8_t* operand, int32_t offset, int32_t size,
                                      const int32_t* map)
{
    uint32_t opcode = VM_Opcode(word);
    bool earlyExit = opcode == OP_POPENV && ((word >> 16) & 0xFF) == 0xF0; // does not branch
    if (VM_IsBranch(opcode) && !earlyExit) {
        int64_t target = int64_t(offset) + 4 * int64_t(VM_BranchWords(word));
        if (target < 0 || target > size)
            return false;
        return target == size || map[target / 4] >= 0;
    }
    if (opcode == OP_CALLV && VM_FirstType(word) != TYPE_VARIABLE)
        return false;
    if (opcode == OP_CALL) {
        if (VM_FirstType(word) != TYPE_INT)
            return false;
        int32_t v = VMBuffer_ReadInt(operand);
        if (v < 0 || (v < FUNCTION_INDEX_SCRIPT && v >= g_BuiltinFunctions.count))
            return false;
    }
    return true;
}

static VMDecoded* VMBuffer_Decode(const uint8_t* code, int32_t size)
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
        if (int64_t(o) + length > end || !VMBuffer_KnownOpcode(VM_Opcode(word))) {
            d->badOffset = o;
            break;
        }
        count++;
        o += int32_t(length);
    }
    if (d->badOffset < 0 && end != size)
        d->badOffset = end;
    d->count = count;
    d->handlers = static_cast<uint8_t*>(MemoryManager::Alloc(size_t(count + 1), __FILE__, __LINE__, true));
    d->map = static_cast<int32_t*>(MemoryManager::Alloc(sizeof(int32_t) * size_t(words + 1), __FILE__, __LINE__, true));
    d->ops = static_cast<uint8_t*>(MemoryManager::Alloc(size_t(words + 1), __FILE__, __LINE__, true));
    d->ops[words] = FAST_END;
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
    d->handlers[count] = OP_POPZ & 0x1F;
    VM_FuseFastOps(code, words * 4, d->ops);
    // Branch targets need the whole map.
    o = 0;
    for (int32_t n = 0; n < count && d->badOffset < 0; n++) {
        uint32_t word;
        std::memcpy(&word, code + o, 4);
        if (!VMBuffer_InstructionSound(word, code + o + 4, o, size, d->map))
            d->badOffset = o;
        o += int32_t(VM_InstructionLength(word));
    }
    return d;
}

static void VMBuffer_FreeDecoded(VMDecoded* d)
{
    MemoryManager::Free(d->handlers);
    MemoryManager::Free(d->map);
    MemoryManager::Free(d->ops);
    MemoryManager::Free(d);
}

void* VMBuffer::operator new(size_t size)
{
    return MemoryManager::Alloc(size, __FILE__, __LINE__, true);
}

void VMBuffer::operator delete(void* block)
{
    MemoryManager::Free(block);
}

VMBuffer::VMBuffer(const uint8_t* code, int32_t size, uint16_t localCount, uint16_t argWord)
    : m_size(size < 0 ? 0 : size), m_localCount(localCount), m_argWord(argWord), m_code(code)
{
}

VMBuffer::~VMBuffer()
{
    Free(this);
}

void VMBuffer::Prepare(VMBuffer* buffer)
{
    if (buffer->m_decoded)
        return;
    VMCodeRegistry* registry = VMBuffer_Registry();
    VMCodeRegistry::Element* e = buffer->m_code ? registry->Find(buffer->m_code) : nullptr;
    VMDecoded* d;
    if (e && e->value->size == buffer->m_size) {
        d = e->value;
        d->sharers++;
    } else {
        d = VMBuffer_Decode(buffer->m_code, buffer->m_size);
        // A block seen before with another size keeps its registered arrays; this one decodes alone.
        if (!e && buffer->m_code)
            registry->Insert(buffer->m_code, d);
    }
    buffer->m_decoded = d;
    buffer->m_handlers = d->handlers;
    buffer->m_map = d->map;
    buffer->m_ops = d->ops;
}

void VMBuffer::Free(VMBuffer* buffer)
{
    VMDecoded* d = buffer->m_decoded;
    if (!d)
        return;
    buffer->m_decoded = nullptr;
    buffer->m_handlers = nullptr;
    buffer->m_map = nullptr;
    buffer->m_ops = nullptr;
    if (--d->sharers > 0)
        return;
    VMCodeRegistry* registry = VMBuffer_Registry();
    VMCodeRegistry::Element* e = d->code ? registry->Find(d->code) : nullptr;
    if (e && e->value == d)
        registry->Delete(d->code);
    VMBuffer_FreeDecoded(d);
}

VMWriteBuffer::VMWriteBuffer(int32_t capacity) : VMBuffer(nullptr, 0, 0, 0)
{
    m_capacity = capacity > 0 ? capacity : 16;
    m_block = static_cast<uint8_t*>(MemoryManager::Alloc(size_t(m_capacity), __FILE__, __LINE__, true));
    m_code = m_block;
}

VMWriteBuffer::~VMWriteBuffer()
{
    Free(this);
    MemoryManager::Free(m_block);
}

void VMWriteBuffer::Reserve(int32_t bytes)
{
    if (m_capacity - m_size >= bytes)
        return;
    int64_t capacity = m_capacity;
    while (capacity - m_size < bytes)
        capacity *= 2;
    auto* block = static_cast<uint8_t*>(MemoryManager::Alloc(size_t(capacity), __FILE__, __LINE__, true));
    std::memcpy(block, m_block, size_t(m_size));
    MemoryManager::Free(m_block);
    m_block = block;
    m_code = block;
    m_capacity = int32_t(capacity);
}

void VMWriteBuffer::EmitWords(const uint32_t* words, int32_t count)
{
    if (count <= 0)
        return;
    Reserve(4 * count);
    std::memcpy(m_block + m_size, words, 4 * size_t(count));
    m_size += 4 * count;
}

void VMWriteBuffer::Emit(uint32_t word)
{
    EmitWords(&word, 1);
}

void VMWriteBuffer::Emit64(uint64_t value)
{
    uint32_t words[2];
    std::memcpy(words, &value, 8);
    EmitWords(words, 2);
}

void VMWriteBuffer::EmitDouble(double value)
{
    uint64_t bits;
    std::memcpy(&bits, &value, 8);
    Emit64(bits);
}

bool VMBuffer_IsInstructionStart(const uint8_t* address)
{
    VMCodeRegistry* registry = VMBuffer_Registry();
    for (int32_t i = 0; i < registry->m_capacity; i++) {
        const VMCodeRegistry::Element& e = registry->m_entries[i];
        if (e.hash == 0 || !e.value)
            continue;
        const VMDecoded* d = e.value;
        if (address < d->code || address >= d->code + d->size)
            continue;
        int64_t offset = address - d->code;
        return offset % 4 == 0 && d->map[offset / 4] >= 0;
    }
    return false;
}
