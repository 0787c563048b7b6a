// The two collision queues: instances whose tree entry is out of date, and instances whose object has
// collision events and that must be checked at the next collision pass. Most recently queued first.
#pragma once
#include <cstdint>

class CInstance;
struct InstanceQueueNode;

struct InstanceQueue {
    InstanceQueueNode* first;
    InstanceQueueNode* last;
    int32_t count;
};

extern InstanceQueue g_TreeUpdateQueue;
extern InstanceQueue g_CollisionCheckQueue;

// Moves the node to the front of the queue (unlinking it first when it is queued anywhere).
void InstanceQueue_PushFront(InstanceQueue* queue, InstanceQueueNode* node);
void InstanceQueue_Remove(InstanceQueueNode* node);
// Unlinks every node.
void InstanceQueue_Clear(InstanceQueue* queue);
