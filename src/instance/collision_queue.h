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

// A cursor running some places ahead of a walk over a queue, starting to load what the walk will read
// of each instance it passes. Instances lie anywhere in memory: cursors at several distances load
// what depends on what an earlier cursor loaded (an instance, then its leaf, then the leaf's parent).
struct QueueLookahead {
    InstanceQueueNode* node;
    int32_t distance;
    void (*prefetch)(const CInstance* instance);
};

// Puts each cursor its distance on from the queue's front.
void QueueLookahead_Start(QueueLookahead* cursors, int32_t count, const InstanceQueue* queue);
// Each cursor loads for its instance and moves on one place; called once per instance walked.
void QueueLookahead_Step(QueueLookahead* cursors, int32_t count);
