// Pending instance lists: arrays of 32 entries at first, doubled when full.
#include "instance/pending_instances.h"

#include "core/memory_manager.h"
#include "instance/room_entry.h"
#include "room_record/room.h"

// Keeps three growing lists of instance pointers whose changes wait to be applied. Being globals
// they start zeroed, which PendingInstanceList_Add takes as "nothing allocated yet". The lists
// don't own the instances, so Run_RemovePendingInstance has to take a freed one out of all three
// before its pointer goes stale.
PendingInstanceList Run_PendingActivations;
PendingInstanceList Run_PendingObjectChanges;
PendingInstanceList Run_PendingDepthChanges;

void PendingInstanceList_Add(PendingInstanceList* list, CInstance* instance)
{
    if (list->count == list->capacity) {
        // The capacity runs 0, 32, 64, 128; growing may move the array, so don't keep a pointer
        // into it across an add.
        list->capacity = list->capacity ? list->capacity * 2 : 32;
        size_t bytes = sizeof(CInstance*) * static_cast<size_t>(list->capacity);
        list->items = static_cast<CInstance**>(list->items ? MemoryManager::ReAlloc(list->items, bytes, __FILE__, __LINE__)
                                                           : MemoryManager::Alloc(bytes, __FILE__, __LINE__, false));
    }
    list->items[list->count++] = instance;
}

bool PendingInstanceList_Holds(const PendingInstanceList* list, const CInstance* instance)
{
    for (int32_t i = 0; i < list->count; i++)
        if (list->items[i] == instance)
            return true;
    return false;
}

void PendingInstanceList_AddOnce(PendingInstanceList* list, CInstance* instance)
{
    if (!PendingInstanceList_Holds(list, instance))
        PendingInstanceList_Add(list, instance);
}

void PendingInstanceList_Clear(PendingInstanceList* list)
{
    // The array and its capacity stay for reuse; only the count goes back to 0.
    list->count = 0;
}

static void PendingInstanceList_RemoveAll(PendingInstanceList* list, const CInstance* instance)
{
    // Closes the gaps in place and in order. Writing never gets ahead of reading, since kept is at
    // most i: removing A from A, B, A, C leaves B, C.
    int32_t kept = 0;
    for (int32_t i = 0; i < list->count; i++)
        if (list->items[i] != instance)
            list->items[kept++] = list->items[i];
    list->count = kept;
}

void PendingInstanceList_DropEntries(CInstance* instance)
{
    PendingInstanceList_RemoveAll(&Run_PendingActivations, instance);
    PendingInstanceList_RemoveAll(&Run_PendingDepthChanges, instance);
    PendingInstanceList_RemoveAll(&Run_PendingObjectChanges, instance);
}

void Run_RemovePendingInstance(CInstance* instance)
{
    // A freed instance must not stay in the room's lists, where a waiting activation change would move it.
    if (Run_PendingActivations.count > 0 && g_RunRoom)
        RoomEntry_RemoveInstance(g_RunRoom, instance);
    PendingInstanceList_DropEntries(instance);
}
