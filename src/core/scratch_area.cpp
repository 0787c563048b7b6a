// The scratch area, as a chain of chunks that never move: growing adds a chunk instead of resizing.
#include "core/memory_manager.h"

namespace {
struct ScratchChunk {
    ScratchChunk* next;
    size_t capacity;
    size_t used;
    char* Data() { return reinterpret_cast<char*>(this + 1); }
};
}

static constexpr size_t SCRATCH_FIRST_CAPACITY = 4096;

static ScratchChunk* s_first;
static ScratchChunk* s_current;

static ScratchChunk* Scratch_NewChunk(size_t capacity)
{
    void* block = MemoryManager::Alloc(sizeof(ScratchChunk) + capacity, __FILE__, __LINE__, false);
    ScratchChunk* chunk = static_cast<ScratchChunk*>(block);
    chunk->next = nullptr;
    chunk->capacity = capacity;
    chunk->used = 0;
    return chunk;
}

char* ZyScratch_Alloc(size_t n)
{
    if (!s_first)
        s_first = s_current = Scratch_NewChunk(n > SCRATCH_FIRST_CAPACITY ? n * 3 / 2 : SCRATCH_FIRST_CAPACITY);
    // Chunks after the current one are free since the last reset; take the first that fits.
    while (s_current->capacity - s_current->used < n && s_current->next)
        s_current = s_current->next;
    if (s_current->capacity - s_current->used < n) {
        size_t capacity = s_current->capacity * 3 / 2;
        if (capacity < n)
            capacity = n * 3 / 2 + 1;
        s_current->next = Scratch_NewChunk(capacity);
        s_current = s_current->next;
    }
    char* p = s_current->Data() + s_current->used;
    s_current->used += n;
    return p;
}

void ZyScratch_Reset()
{
    for (ScratchChunk* c = s_first; c; c = c->next)
        c->used = 0;
    s_current = s_first;
}

void ZyScratch_Free()
{
    while (s_first) {
        ScratchChunk* next = s_first->next;
        MemoryManager::Free(s_first);
        s_first = next;
    }
    s_current = nullptr;
}
