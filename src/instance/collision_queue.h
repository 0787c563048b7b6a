// The two collision queues: instances whose tree entry is out of date, and instances whose object has
// collision events and that must be checked at the next collision pass. Most recently queued first.
// A queue is a ring of slots in the order of queuing, its front at the head; each instance carries its
// place in each queue, the number of its slot counted since the queue was last empty. Taking an instance
// out, or queuing it again, leaves a hole where it was, and holes at the oldest end drop off. The passes
// that empty the queues walk the slots, so the instances they read are known many places ahead.
#pragma once
#include <cstdint>

class CInstance;

struct InstanceQueue {
    CInstance** slots;  // place p lies at slots[p & mask]; null at holes
    int32_t tail;       // the oldest place in use; never a hole unless the queue is empty
    int32_t head;       // one past the front, never a hole
    int32_t mask;       // slots minus one, a power of two less one; -1 before the first
    int32_t count;      // instances queued
    // The field of each instance that holds its place in this queue, negative when out of it.
    int32_t CInstance::*place;
};

extern InstanceQueue g_TreeUpdateQueue;
extern InstanceQueue g_CollisionCheckQueue;

// Moves the instance to the front of the queue (taking it out first when it is queued already).
void InstanceQueue_PushFront(InstanceQueue* queue, CInstance* instance);
// Nothing when it is not queued.
void InstanceQueue_Remove(InstanceQueue* queue, CInstance* instance);
// Takes every instance out.
void InstanceQueue_Clear(InstanceQueue* queue);
// Empties the queue without a word to its instances, for a walk that took each out itself (place -1).
void InstanceQueue_Forget(InstanceQueue* queue);
// Takes every instance out and frees the storage (shutdown).
void InstanceQueue_Free(InstanceQueue* queue);
bool InstanceQueue_Holds(const InstanceQueue* queue, const CInstance* instance);
// The instance at a place in use (null at a hole).
inline CInstance* InstanceQueue_At(const InstanceQueue* queue, int32_t place)
{
    return queue->slots[place & queue->mask];
}
