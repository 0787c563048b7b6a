// The collection list: one process-wide list of instances, each at most once, linked through the
// instances themselves; with-iteration gathers its snapshots in it.
#pragma once
#include <cstdint>

class CInstance;

struct CollectionList {
    CInstance* head;
    CInstance* tail;
    int32_t count;
};

extern CollectionList g_CollectionList;

// Appends the instance; one already in the list moves to the end.
void CollectionList_Add(CInstance* instance);
// Unlinks the instance when it is in the list.
void CollectionList_Remove(CInstance* instance);
// Unlinks every instance.
void CollectionList_Clear();
