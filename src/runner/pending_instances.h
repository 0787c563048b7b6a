// The instance changes a step queues: object changes and activation changes not yet applied.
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

void PendingInstanceList_Add(PendingInstanceList* list, CInstance* instance);
void PendingInstanceList_AddOnce(PendingInstanceList* list, CInstance* instance);
void PendingInstanceList_Clear(PendingInstanceList* list);
