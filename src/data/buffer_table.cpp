// The table of byte buffers that scripts name by index.
// least real: buffers of every type, size and alignment, made, resized and freed by the buffer builtins.
#include "data/buffer_table.h"

#include <new>

#include "core/memory_manager.h"
#include "data/buffer.h"

struct BufferTable {
    IBuffer** items;
    int32_t count;
};

static BufferTable s_buffers;

int32_t Buffer_New()
{
    int32_t index = 0;
    while (index < s_buffers.count && s_buffers.items[index])
        ++index;
    if (index == s_buffers.count) {
        size_t bytes = sizeof(IBuffer*) * static_cast<size_t>(s_buffers.count + 16);
        void* block = s_buffers.items ? MemoryManager::ReAlloc(s_buffers.items, bytes, __FILE__, __LINE__, true)
                                      : MemoryManager::Alloc(bytes, __FILE__, __LINE__, true);
        s_buffers.items = static_cast<IBuffer**>(block);
        s_buffers.count += 16;
    }
    void* storage = MemoryManager::Alloc(sizeof(IBuffer), __FILE__, __LINE__, true);
    s_buffers.items[index] = new (storage) IBuffer();
    return index;
}

IBuffer* Buffer_Get(int32_t index)
{
    return index >= 0 && index < s_buffers.count ? s_buffers.items[index] : nullptr;
}

void Buffer_Free(int32_t index)
{
    IBuffer* buffer = Buffer_Get(index);
    if (!buffer)
        return;
    buffer->~IBuffer();
    MemoryManager::Free(buffer);
    s_buffers.items[index] = nullptr;
}

void Buffer_FreeAll()
{
    for (int32_t i = 0; i < s_buffers.count; ++i)
        Buffer_Free(i);
    MemoryManager::Free(s_buffers.items);
    s_buffers = BufferTable{};
}
