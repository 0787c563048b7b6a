// Bytecode buffers: the record a code unit owns, the registry that shares pre-decoded arrays between
// buffers over the same bytes, giving up a share, and the writer.
#include "script/code_buffer.h"

#include <cstring>
#include <new>

#include "core/hash_map.h"
#include "core/memory_manager.h"

namespace {
// Lets bytecode buffers over the same code address share one set of pre-decoded arrays, and builds
// new bytecode in a growing block. A registry keyed by the code pointer leads to the shared
// record, whose sharers count drops as buffers let go; the one that brings it to zero removes the
// registry entry and frees the arrays. Keys are compared by address, not by content, so equal
// bytes at two addresses are two entries.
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

VMDecoded* VMBuffer_FindDecoded(const uint8_t* code)
{
    VMCodeRegistry::Element* e = VMBuffer_Registry()->Find(code);
    return e ? e->value : nullptr;
}

void VMBuffer_RegisterDecoded(VMDecoded* decoded)
{
    VMBuffer_Registry()->Insert(decoded->code, decoded);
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

// Gives up this buffer's share. Its pointers are cleared before the count drops, so a second call
// finds no record and returns without lowering the count again.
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
    // The entry for this code may hold a different record if another was registered since; that
    // one must stay.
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
    // The base destructor calls Free again after this one and then finds nothing left to release.
    Free(this);
    MemoryManager::Free(m_block);
}

void VMWriteBuffer::Reserve(int32_t bytes)
{
    if (m_capacity - m_size >= bytes)
        return;
    int64_t capacity = m_capacity;
    // Doubles in 64 bits until the request fits: with 12 of 16 bytes used, a request for 8 finds 4
    // free, so the capacity becomes 32.
    while (capacity - m_size < bytes)
        capacity *= 2;
    auto* block = static_cast<uint8_t*>(MemoryManager::Alloc(size_t(capacity), __FILE__, __LINE__, true));
    std::memcpy(block, m_block, size_t(m_size));
    MemoryManager::Free(m_block);
    m_block = block;
    // The base's code pointer must follow the move, as the old block is already freed.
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
    // The registry is keyed by start address and this address may lie inside a code block, so the
    // cells are scanned one by one for a range holding it.
    for (int32_t i = 0; i < registry->m_capacity; i++) {
        const VMCodeRegistry::Element& e = registry->m_entries[i];
        if (e.hash == 0 || !e.value)
            continue;
        const VMDecoded* d = e.value;
        if (address < d->code || address >= d->code + d->size)
            continue;
        int64_t offset = address - d->code;
        // Instructions start on 4-byte words: offset 6 fails at once, offset 8 looks at map[2],
        // where a negative entry means no instruction starts there.
        return offset % 4 == 0 && d->map[offset / 4] >= 0;
    }
    return false;
}
