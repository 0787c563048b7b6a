// The tree-update and collision-check queues: arrays in the order of queuing, with each instance's place
// in them kept in the instance.
#include "instance/collision_queue.h"

#include "core/memory_manager.h"
#include "instance/instance.h"
#include "instance/object.h"

InstanceQueue g_TreeUpdateQueue = {nullptr, 0, 0, 0, &CInstance::m_treePlace};
InstanceQueue g_CollisionCheckQueue = {nullptr, 0, 0, 0, &CInstance::m_checkPlace};

namespace {

constexpr int32_t QUEUE_FIRST_CAPACITY = 256;

// The holes close up, the order kept; each instance learns its new place.
void Queue_Pack(InstanceQueue* queue)
{
    int32_t kept = 0;
    for (int32_t k = 0; k < queue->end; k++) {
        CInstance* instance = queue->entries[k];
        if (!instance)
            continue;
        queue->entries[kept] = instance;
        instance->*queue->place = kept++;
    }
    queue->end = kept;
}

// Room for one more at the end. Packing writes into every queued instance, so the queue packs only
// when that frees at least half of it, and grows otherwise.
void Queue_MakeRoom(InstanceQueue* queue)
{
    if (queue->end < queue->capacity)
        return;
    if (queue->capacity > 0 && queue->count <= queue->capacity / 2) {
        Queue_Pack(queue);
        return;
    }
    queue->capacity = queue->capacity ? queue->capacity * 2 : QUEUE_FIRST_CAPACITY;
    size_t bytes = sizeof(CInstance*) * size_t(queue->capacity);
    void* entries = queue->entries ? MemoryManager::ReAlloc(queue->entries, bytes, __FILE__, __LINE__)
                                   : MemoryManager::Alloc(bytes, __FILE__, __LINE__, false);
    queue->entries = static_cast<CInstance**>(entries);
}

}  // namespace

void InstanceQueue_Remove(InstanceQueue* queue, CInstance* instance)
{
    int32_t& place = instance->*queue->place;
    if (place < 0)
        return;
    queue->entries[place] = nullptr;
    place = -1;
    queue->count--;
    while (queue->end > 0 && !queue->entries[queue->end - 1])
        queue->end--;
}

void InstanceQueue_PushFront(InstanceQueue* queue, CInstance* instance)
{
    int32_t& place = instance->*queue->place;
    if (place >= 0 && place == queue->end - 1)
        return;
    InstanceQueue_Remove(queue, instance);
    Queue_MakeRoom(queue);
    queue->entries[queue->end] = instance;
    place = queue->end++;
    queue->count++;
}

void InstanceQueue_Clear(InstanceQueue* queue)
{
    for (int32_t k = 0; k < queue->end; k++)
        if (CInstance* instance = queue->entries[k])
            instance->*queue->place = -1;
    queue->end = 0;
    queue->count = 0;
}

void InstanceQueue_Free(InstanceQueue* queue)
{
    InstanceQueue_Clear(queue);
    MemoryManager::Free(queue->entries);
    queue->entries = nullptr;
    queue->capacity = 0;
}

bool InstanceQueue_Holds(const InstanceQueue* queue, const CInstance* instance)
{
    return instance->*queue->place >= 0;
}

void CInstance::QueueCollisionUpdate()
{
    if (!m_object)
        return;
    uint32_t objectFlags = m_object->m_flags;
    if (!(objectFlags & (OBJECT_COLLISION_EVENTS | OBJECT_TRACKED_IN_TREE)) && !(m_instanceFlags & INSTANCE_FLAG_SOLID))
        return;
    InstanceQueue_PushFront(&g_TreeUpdateQueue, this);
    if (objectFlags & OBJECT_COLLISION_EVENTS)
        InstanceQueue_PushFront(&g_CollisionCheckQueue, this);
}
