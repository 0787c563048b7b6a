// The two collision queues: instances whose tree entry is out of date, and instances whose object has
// collision events and that must be checked at the next collision pass. Most recently queued first.
// A queue is an array in the order of queuing, its front at the end; each instance carries its place in
// each queue. Taking an instance out, or queuing it again, leaves a hole where it was. The passes that
// empty the queues walk the array, so the instances they read are known many places ahead.
#pragma once
#include <cstdint>

class CInstance;

struct InstanceQueue {
    CInstance** entries;  // oldest first; null at holes
    int32_t end;          // entries in use, holes included; the last one in use is never a hole
    int32_t capacity;
    int32_t count;        // instances queued
    // The field of each instance that holds its place in this queue, -1 when out of it.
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
// Takes every instance out and frees the storage (shutdown).
void InstanceQueue_Free(InstanceQueue* queue);
bool InstanceQueue_Holds(const InstanceQueue* queue, const CInstance* instance);
