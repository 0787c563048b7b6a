// The six handle tables: taking slots, validity, destroying, walking and counting.
#include "data/ds_native.h"

#include "core/memory_manager.h"
#include "data/ds_grid.h"
#include "data/ds_list.h"
#include "data/ds_map.h"
#include "data/ds_priority.h"
#include "data/ds_queue.h"
#include "data/ds_stack.h"
#include "script/runtime_error.h"

// Maps integer handles to containers, with one table per kind, so the same number can name a list
// and a map at once. A create call builds the container, takes the lowest empty slot and stores it
// there; lookups check the range and the slot; destroying deletes the container and empties the
// slot for reuse. The tables start zeroed as globals, so the first take allocates. Creating,
// looking up and destroying maps, and destroying lists, happen under the DsMutex.
DsTable g_DsLists;
DsTable g_DsMaps;
DsTable g_DsGrids;
DsTable g_DsStacks;
DsTable g_DsQueues;
DsTable g_DsPriorities;

bool g_DsGridChecks = true;

static const char* const DS_MISSING_MESSAGE = "Data structure with index does not exist.";

// An unknown code gives null, which Ds_Exists reports as 0 and DsTable_Destroy ignores without an
// error.
DsTable* DsTable_OfKind(int32_t kind)
{
    switch (kind) {
    case DS_KIND_MAP:
        return &g_DsMaps;
    case DS_KIND_LIST:
        return &g_DsLists;
    case DS_KIND_STACK:
        return &g_DsStacks;
    case DS_KIND_QUEUE:
        return &g_DsQueues;
    case DS_KIND_GRID:
        return &g_DsGrids;
    case DS_KIND_PRIORITY:
        return &g_DsPriorities;
    default:
        return nullptr;
    }
}

int32_t DsTable_TakeSlot(DsTable* table)
{
    for (int32_t i = table->freeFrom; i < table->count; ++i) {
        if (!table->items[i]) {
            // Set to i and not i + 1, because the slot is still empty until the caller stores into
            // it.
            table->freeFrom = i;
            return i;
        }
    }
    // No slot is empty, so the next scan starts at the new slot, whose index is the old count.
    table->freeFrom = table->count;
    if (table->count >= table->capacity) {
        // A full table of 16 slots grows to 32. The block may move, so an array obtained from
        // DsTable_Items must not be kept across a take.
        int32_t capacity = table->count + 16;
        size_t bytes = sizeof(CDS_Container*) * static_cast<size_t>(capacity);
        void* block = table->items ? MemoryManager::ReAlloc(table->items, bytes, __FILE__, __LINE__, true)
                                   : MemoryManager::Alloc(bytes, __FILE__, __LINE__, true);
        table->items = static_cast<CDS_Container**>(block);
        table->capacity = capacity;
    }
    return table->count++;
}

// The count stays, so the other handles keep their meaning. With freeFrom 5, vacating 2 lowers it
// to 2 and the next take returns 2; vacating 3 in between leaves it at 2.
void DsTable_Vacate(DsTable* table, int32_t index)
{
    table->items[index] = nullptr;
    if (index < table->freeFrom)
        table->freeFrom = index;
}

bool DsTable_IsValid(const DsTable* table, int32_t index)
{
    // The range tests come first, so items is not read for a table that has never been used, where
    // it is null.
    return index >= 0 && index < table->count && table->items[index] != nullptr;
}

CDS_Container* DsTable_Get(const DsTable* table, int32_t index)
{
    return DsTable_IsValid(table, index) ? table->items[index] : nullptr;
}

int32_t DsTable_CountLive(const DsTable* table)
{
    int32_t live = 0;
    for (int32_t i = 0; i < table->count; ++i)
        live += table->items[i] != nullptr;
    return live;
}

static int32_t DsTable_Place(DsTable* table, CDS_Container* container)
{
    int32_t index = DsTable_TakeSlot(table);
    table->items[index] = container;
    return index;
}

// The slot is still null on return. The caller must store a list there before the next list is
// created, or both get the same index.
int32_t DsList_NewIndex()
{
    return DsTable_TakeSlot(&g_DsLists);
}

int32_t DsMap_NewIndex()
{
    DsMutexGuard lock;
    return DsTable_TakeSlot(&g_DsMaps);
}

int32_t DsList_Create()
{
    return DsTable_Place(&g_DsLists, new CDS_List());
}

int32_t DsMap_Create()
{
    DsMutexGuard lock;
    return DsTable_Place(&g_DsMaps, new CDS_Map());
}

int32_t DsGrid_Create(int32_t width, int32_t height)
{
    return DsTable_Place(&g_DsGrids, new CDS_Grid(width, height));
}

int32_t DsStack_Create()
{
    return DsTable_Place(&g_DsStacks, new CDS_Stack());
}

int32_t DsQueue_Create()
{
    return DsTable_Place(&g_DsQueues, new CDS_Queue());
}

int32_t DsPriority_Create()
{
    return DsTable_Place(&g_DsPriorities, new CDS_Priority());
}

// The downcast is unchecked, here and in the other getters; it relies on each table holding just
// its own kind.
CDS_List* DsList_Get(int32_t index)
{
    return static_cast<CDS_List*>(DsTable_Get(&g_DsLists, index));
}

CDS_Map* DsMap_Get(int32_t index)
{
    DsMutexGuard lock; // native code of other threads takes map slots
    return static_cast<CDS_Map*>(DsTable_Get(&g_DsMaps, index));
}

CDS_Grid* DsGrid_Get(int32_t index)
{
    return static_cast<CDS_Grid*>(DsTable_Get(&g_DsGrids, index));
}

CDS_Stack* DsStack_Get(int32_t index)
{
    return static_cast<CDS_Stack*>(DsTable_Get(&g_DsStacks, index));
}

CDS_Queue* DsQueue_Get(int32_t index)
{
    return static_cast<CDS_Queue*>(DsTable_Get(&g_DsQueues, index));
}

CDS_Priority* DsPriority_Get(int32_t index)
{
    return static_cast<CDS_Priority*>(DsTable_Get(&g_DsPriorities, index));
}

// The container at an index, or null after raising the missing-container error.
static CDS_Container* DsTable_GetOrError(const DsTable* table, int32_t index)
{
    // After raising, null still goes back, so callers must test the result before using it.
    CDS_Container* container = DsTable_Get(table, index);
    if (!container)
        RaiseError("%s", DS_MISSING_MESSAGE);
    return container;
}

CDS_List* DsList_GetOrError(int32_t index)
{
    return static_cast<CDS_List*>(DsTable_GetOrError(&g_DsLists, index));
}

CDS_Queue* DsQueue_GetOrError(int32_t index)
{
    return static_cast<CDS_Queue*>(DsTable_GetOrError(&g_DsQueues, index));
}

CDS_Grid* DsGrid_GetOrError(int32_t index)
{
    return static_cast<CDS_Grid*>(DsTable_GetOrError(&g_DsGrids, index));
}

CDS_Stack* DsStack_GetOrError(int32_t index)
{
    return static_cast<CDS_Stack*>(DsTable_GetOrError(&g_DsStacks, index));
}

CDS_Priority* DsPriority_GetOrError(int32_t index)
{
    return static_cast<CDS_Priority*>(DsTable_GetOrError(&g_DsPriorities, index));
}

void DsTable_Destroy(int32_t kind, int32_t index)
{
    DsTable* table = DsTable_OfKind(kind);
    if (!table)
        return;
    // Maps and lists: the lock covers the nested destruction and the table of maps.
    bool nesting = kind == DS_KIND_MAP || kind == DS_KIND_LIST;
    if (nesting)
        DsMutex_Lock();
    CDS_Container* container = nullptr;
    if (index >= 0 && index < table->count)
        container = table->items[index];
    if (!container) {
        // Unlocked before the error is raised, so RaiseError does not run under the lock taken
        // here.
        if (nesting)
            DsMutex_Unlock();
        if (!nesting || index < 0 || index >= table->count)
            RaiseError("%s", DS_MISSING_MESSAGE);
        return;
    }
    delete container;
    DsTable_Vacate(table, index);
    if (nesting)
        DsMutex_Unlock();
}

// Hands out the table's own array, not a copy. Entries below the count can be null where a
// container was destroyed. The count pointer may be null when the caller does not need it.
static CDS_Container** DsTable_Items(const DsTable* table, int32_t* count)
{
    if (count)
        *count = table->count;
    return table->items;
}

CDS_Container** DsStack_GetTable(int32_t* count)
{
    return DsTable_Items(&g_DsStacks, count);
}

CDS_Container** DsQueue_GetTable(int32_t* count)
{
    return DsTable_Items(&g_DsQueues, count);
}

CDS_Container** DsGrid_GetTable(int32_t* count)
{
    return DsTable_Items(&g_DsGrids, count);
}

CDS_Container** DsPriority_GetTable(int32_t* count)
{
    return DsTable_Items(&g_DsPriorities, count);
}

int32_t DsList_CountLive()
{
    return DsTable_CountLive(&g_DsLists);
}

int32_t DsMap_CountLive()
{
    return DsTable_CountLive(&g_DsMaps);
}

int32_t DsGrid_CountLive()
{
    return DsTable_CountLive(&g_DsGrids);
}

int32_t DsStack_CountLive()
{
    return DsTable_CountLive(&g_DsStacks);
}

int32_t DsQueue_CountLive()
{
    return DsTable_CountLive(&g_DsQueues);
}

int32_t DsPriority_CountLive()
{
    return DsTable_CountLive(&g_DsPriorities);
}

// An unknown kind, a negative index and an emptied slot all give 0.
int32_t Ds_Exists(int32_t index, int32_t kind)
{
    DsMutexGuard lock;
    const DsTable* table = DsTable_OfKind(kind);
    return table && DsTable_IsValid(table, index) ? 1 : 0;
}
