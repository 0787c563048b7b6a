// The asynchronous event queue.
#include "net/async_queue.h"

#include "core/memory_manager.h"
#include "data/ds_native.h"

AsyncQueue g_AsyncQueue;

int32_t Async_PostEventWithMap(int32_t map, int32_t eventNumber)
{
    AsyncQueue& q = g_AsyncQueue;
    if (q.count == q.capacity) {
        int32_t capacity = q.capacity == 0 ? 8 : q.capacity * 2;
        q.items = static_cast<AsyncEvent*>(
            MemoryManager::ReAlloc(q.items, sizeof(AsyncEvent) * capacity, __FILE__, __LINE__));
        q.capacity = capacity;
    }
    int32_t id = q.nextId++;
    q.items[q.count++] = AsyncEvent{id, map, eventNumber};
    return id;
}

void Async_FreeAll()
{
    AsyncQueue& q = g_AsyncQueue;
    for (int32_t i = 0; i < q.count; i++)
        DsMap_Destroy(q.items[i].map);
    MemoryManager::Free(q.items);
    q = AsyncQueue{nullptr, 0, 0, 0};
}
