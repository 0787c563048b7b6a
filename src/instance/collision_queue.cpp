// The tree-update and collision-check queues: rings of slots in the order of queuing, with each
// instance's place in them kept in the instance.
#include "instance/collision_queue.h"

#include "core/memory_manager.h"
#include "instance/instance.h"
#include "instance/object.h"

InstanceQueue g_TreeUpdateQueue = {nullptr, 0, 0, -1, 0, &CInstance::m_treePlace};
InstanceQueue g_CollisionCheckQueue = {nullptr, 0, 0, -1, 0, &CInstance::m_checkPlace};

namespace {

constexpr int32_t QUEUE_FIRST_SLOTS = 256;

// The holes at both ends drop off; an empty queue starts again from place 0.
void Queue_Trim(InstanceQueue* queue)
{
    while (queue->head > queue->tail && !InstanceQueue_At(queue, queue->head - 1))
        queue->head--;
    while (queue->tail < queue->head && !InstanceQueue_At(queue, queue->tail))
        queue->tail++;
    if (queue->head == queue->tail)
        queue->head = queue->tail = 0;
}

// The queue in a new ring of slotCount slots: each instance where its place falls, or with renumber the
// instances at places from 0 without holes, each learning its new place.
void Queue_Relayout(InstanceQueue* queue, int32_t slotCount, bool renumber)
{
    size_t bytes = sizeof(CInstance*) * size_t(slotCount);
    auto* slots = static_cast<CInstance**>(MemoryManager::Alloc(bytes, __FILE__, __LINE__, false));
    int32_t mask = slotCount - 1;
    int32_t next = 0;
    for (int32_t p = queue->tail; p < queue->head; p++) {
        CInstance* instance = InstanceQueue_At(queue, p);
        if (!renumber) {
            slots[p & mask] = instance;
        } else if (instance) {
            slots[next & mask] = instance;
            instance->*queue->place = next++;
        }
    }
    MemoryManager::Free(queue->slots);
    queue->slots = slots;
    queue->mask = mask;
    if (renumber) {
        queue->tail = 0;
        queue->head = next;
    }
}

// Room for one more at the head. A full ring grows, unless holes fill half of it: then, as when the places
// would leave the range of int32, the instances are numbered again, which writes into each of them.
void Queue_MakeRoom(InstanceQueue* queue)
{
    int32_t slotCount = queue->mask + 1;
    if (queue->head == INT32_MAX)
        Queue_Relayout(queue, slotCount, true);
    if (queue->head - queue->tail < slotCount)
        return;
    if (slotCount > 0 && queue->count <= slotCount / 2)
        Queue_Relayout(queue, slotCount, true);
    else
        Queue_Relayout(queue, slotCount ? slotCount * 2 : QUEUE_FIRST_SLOTS, false);
}

}  // namespace

void InstanceQueue_Remove(InstanceQueue* queue, CInstance* instance)
{
    int32_t& place = instance->*queue->place;
    if (place < 0)
        return;
    queue->slots[place & queue->mask] = nullptr;
    place = -1;
    queue->count--;
    Queue_Trim(queue);
}

void InstanceQueue_PushFront(InstanceQueue* queue, CInstance* instance)
{
    int32_t& place = instance->*queue->place;
    if (place >= 0 && place == queue->head - 1)
        return;
    InstanceQueue_Remove(queue, instance);
    Queue_MakeRoom(queue);
    queue->slots[queue->head & queue->mask] = instance;
    place = queue->head++;
    queue->count++;
}

void InstanceQueue_Clear(InstanceQueue* queue)
{
    for (int32_t p = queue->tail; p < queue->head; p++)
        if (CInstance* instance = InstanceQueue_At(queue, p))
            instance->*queue->place = -1;
    queue->tail = queue->head = 0;
    queue->count = 0;
}

void InstanceQueue_Forget(InstanceQueue* queue)
{
    queue->tail = queue->head = 0;
    queue->count = 0;
}

void InstanceQueue_Free(InstanceQueue* queue)
{
    InstanceQueue_Clear(queue);
    MemoryManager::Free(queue->slots);
    queue->slots = nullptr;
    queue->mask = -1;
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
