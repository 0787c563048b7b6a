// The instance changes a step queues: activation, object and depth changes not yet applied.
#pragma once
#include <cstdint>

class CInstance;

struct PendingInstanceList {
    CInstance** items;
    int32_t count;
    int32_t capacity;
};

// Instances activated or deactivated since the last update; one may stand in it more than once.
extern PendingInstanceList Run_PendingActivations;
// Instances whose object changed and that are not yet in the new object's lists; at most once each.
extern PendingInstanceList Run_PendingObjectChanges;
// Instances whose depth changed; at most once each.
extern PendingInstanceList Run_PendingDepthChanges;

void PendingInstanceList_Add(PendingInstanceList* list, CInstance* instance);
void PendingInstanceList_AddOnce(PendingInstanceList* list, CInstance* instance);
void PendingInstanceList_Clear(PendingInstanceList* list);
bool PendingInstanceList_Holds(const PendingInstanceList* list, const CInstance* instance);
// Removes every entry of the instance from the three lists, keeping the others' order: for an
// instance that leaves the room, which unlinks it itself.
void PendingInstanceList_DropEntries(CInstance* instance);
// A freed instance: the room forgets it (when activation changes wait), then its entries are dropped.
void Run_RemovePendingInstance(CInstance* instance);
