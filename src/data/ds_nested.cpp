// Nested destruction: one stamp per outermost clearing and an explicit work list of containers to destroy.
#include "data/ds_nested.h"

#include "core/memory_manager.h"
#include "core/rvalue.h"
#include "data/ds_native.h"

// Guarded by the DsMutex.
static int32_t s_destroyDepth;
// A container whose m_stamp equals this has already been reached by the clearing in progress.
static int32_t s_destroyStamp;

struct DsWorkList {
    CDS_Container** items;
    int32_t count;
    int32_t capacity;
};
static DsWorkList s_destroyWork;

// A full array doubles, so capacity runs 64, 128, 256. It begins at 64 again after an outermost
// scope has freed it.
static void DsWork_Push(CDS_Container* container)
{
    DsWorkList& w = s_destroyWork;
    if (w.count == w.capacity) {
        int32_t capacity = w.capacity ? w.capacity * 2 : 64;
        size_t bytes = sizeof(CDS_Container*) * static_cast<size_t>(capacity);
        void* block = w.items ? MemoryManager::ReAlloc(w.items, bytes, __FILE__, __LINE__)
                              : MemoryManager::Alloc(bytes, __FILE__, __LINE__, false);
        w.items = static_cast<CDS_Container**>(block);
        w.capacity = capacity;
    }
    w.items[w.count++] = container;
}

DsDestroyScope::DsDestroyScope(CDS_Container* container)
{
    DsMutex_Lock();
    // Only the step from depth 0 opens a new stamp. Scopes opened by destructors during the drain
    // start at depth 1 and keep the same stamp.
    if (s_destroyDepth++ == 0)
        ++s_destroyStamp;
    // Stamped before its items are visited, so a list that holds a mark naming itself is skipped.
    container->m_stamp = s_destroyStamp;
}

DsDestroyScope::~DsDestroyScope()
{
    // The depth stays 1 while the list drains, so a nested scope closes at 2 and neither drains
    // nor frees the array being walked.
    if (s_destroyDepth == 1) {
        // Each destructor clears its container inside a nested scope, which only queues more work.
        while (s_destroyWork.count > 0)
            delete s_destroyWork.items[--s_destroyWork.count];
        // Resetting the struct after the free makes the next push allocate instead of resizing a
        // freed block.
        MemoryManager::Free(s_destroyWork.items);
        s_destroyWork = DsWorkList{};
    }
    --s_destroyDepth;
    DsMutex_Unlock();
}

static bool DsNested_Index(const RValue* item, int32_t* index)
{
    switch (RValue_Kind(item)) {
    case VALUE_INT32:
        *index = item->v32;
        return true;
    case VALUE_INT64:
        *index = Int64_Low32(item->v64);
        return true;
    case VALUE_REAL:
    case VALUE_BOOL:
        *index = Number_TruncInt32(item->real); // out of range gives an invalid index
        return true;
    default:
        return false;
    }
}

void DsNested_DestroyMarked(const RValue* item)
{
    // The map mark is tested first, so it decides when both marks are set.
    DsTable* table = (item->kind & DS_MARK_MAP) ? &g_DsMaps : (item->kind & DS_MARK_LIST) ? &g_DsLists : nullptr;
    int32_t index;
    if (!table || !DsNested_Index(item, &index) || !DsTable_IsValid(table, index))
        return;
    CDS_Container* nested = table->items[index];
    if (nested->m_stamp == s_destroyStamp)
        return;
    // Stamp and slot are settled before queueing: the handle stops being valid at once, and from
    // here the work list holds the pointer until the outermost scope deletes it.
    nested->m_stamp = s_destroyStamp;
    DsTable_Vacate(table, index);
    DsWork_Push(nested);
}
