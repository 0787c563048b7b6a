// Pending instance lists: arrays of 32 entries at first, doubled when full.
#include "runner/pending_instances.h"

#include "core/memory_manager.h"

PendingInstanceList Run_PendingActivations;
PendingInstanceList Run_PendingObjectChanges;

void PendingInstanceList_Add(PendingInstanceList* list, CInstance* instance)
{
    if (list->count == list->capacity) {
        list->capacity = list->capacity ? list->capacity * 2 : 32;
        size_t bytes = sizeof(CInstance*) * static_cast<size_t>(list->capacity);
        list->items = static_cast<CInstance**>(list->items ? MemoryManager::ReAlloc(list->items, bytes, __FILE__, __LINE__)
                                                           : MemoryManager::Alloc(bytes, __FILE__, __LINE__, false));
    }
    list->items[list->count++] = instance;
}

void PendingInstanceList_AddOnce(PendingInstanceList* list, CInstance* instance)
{
    for (int32_t i = 0; i < list->count; i++)
        if (list->items[i] == instance)
            return;
    PendingInstanceList_Add(list, instance);
}

void PendingInstanceList_Clear(PendingInstanceList* list)
{
    list->count = 0;
}
