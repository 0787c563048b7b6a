// The one collision tree of the running room: which instances it holds, keeping it current through
// the tree-update queue, and rebuilding it.
#pragma once
#include <cstdint>

class CInstance;
class RTree;

// Null until first needed.
extern RTree* g_InstanceTree;
// Set by collision queries that name every instance: the tree then holds every instance.
extern bool RTree_AllInstances;
// How many times the tree was rebuilt whole (a measure for the room's batch removal).
extern int32_t RTree_RebuildCount;

// The tree, made on first need.
RTree* RTree_Get();
// Recomputes the box (which enters the instance when it belongs in the tree) and queues it for the
// collision check when its object has collision events.
void RTree_AddInstance(CInstance* instance);
// Takes the instance out of the tree (flag 0x8000) and out of both queues.
void RTree_RemoveInstance(CInstance* instance);
// An empty tree and empty queues.
void RTree_Reset();
// An empty tree filled again from the running room's active instances; with clearQueryMarks the
// objects lose the mark of being named by a query (0x20) first.
void RTree_Rebuild(bool clearQueryMarks);
// Recomputes the box of every queued instance that is live, moving it in the tree; empties the queue.
void RTree_ProcessUpdates();
// What RTree_ProcessUpdates does for one instance taken from the queue, for walks of the queue that do more
// with each instance.
void RTree_UpdateInstance(CInstance* instance);
// Frees the tree and the queues' storage (shutdown).
void RTree_Free();
