// Pooled records: a page header, then pageRecords slots of the record and a back link to the page.
#include "instance/record_pool.h"

#include "core/gc.h"
#include "core/memory_manager.h"
#include "instance/instance.h"

#if defined(__SANITIZE_ADDRESS__)
#define RECORD_POOL_ASAN 1
#elif defined(__has_feature)
#if __has_feature(address_sanitizer)
#define RECORD_POOL_ASAN 1
#endif
#endif
#if RECORD_POOL_ASAN
#include <sanitizer/asan_interface.h>
#define RECORD_POISON(p, n) ASAN_POISON_MEMORY_REGION(p, n)
#define RECORD_UNPOISON(p, n) ASAN_UNPOISON_MEMORY_REGION(p, n)
#else
#define RECORD_POISON(p, n) ((void)(p), (void)(n))
#define RECORD_UNPOISON(p, n) ((void)(p), (void)(n))
#endif

struct RecordPage {
    RecordPage* next;
    RecordPage* previous;
    // Free records of this page, linked through their first word.
    void* freeList;
    // Records never handed out yet, at the end of the page.
    int32_t untouched;
    int32_t live;
    bool isOpen;
};

// The bytes of one value of a slot array.
constexpr size_t SLOT_VALUE_BYTES = 16;

// Pages and their slots start on cache lines, so a record's fields lie at the same place in its lines
// in every record: the instance groups what the step reads into whole lines (instance/instance.h).
constexpr size_t RECORD_LINE_BYTES = 64;
constexpr size_t RECORD_PAGE_HEADER = (sizeof(RecordPage) + RECORD_LINE_BYTES - 1) & ~(RECORD_LINE_BYTES - 1);

// A checked heap gives every record its own block, so the address checker sees each use after free.
RecordPool g_InstanceRecords = {sizeof(CInstance), VANTREL_CHECKED_HEAP ? 1 : 64,
                                VANTREL_CHECKED_HEAP ? 0 : 1, nullptr, 0, 0, 0};

// Where the back link to the page sits in a slot: after the record.
static size_t Pool_LinkOffset(const RecordPool* pool)
{
    return (pool->recordBytes + 7) & ~size_t(7);
}

static size_t Pool_SlotBytes(const RecordPool* pool)
{
    return (Pool_LinkOffset(pool) + sizeof(RecordPage*) + RECORD_LINE_BYTES - 1) & ~(RECORD_LINE_BYTES - 1);
}

static RecordPage*& Pool_PageOf(const RecordPool* pool, uint8_t* slot)
{
    return *reinterpret_cast<RecordPage**>(slot + Pool_LinkOffset(pool));
}

static void Pool_Open(RecordPool* pool, RecordPage* page)
{
    page->previous = nullptr;
    page->next = pool->open;
    if (pool->open)
        pool->open->previous = page;
    pool->open = page;
    page->isOpen = true;
}

static void Pool_Close(RecordPool* pool, RecordPage* page)
{
    if (page->previous)
        page->previous->next = page->next;
    else
        pool->open = page->next;
    if (page->next)
        page->next->previous = page->previous;
    page->next = page->previous = nullptr;
    page->isOpen = false;
}

static size_t Pool_PageBytes(const RecordPool* pool)
{
    return RECORD_PAGE_HEADER + Pool_SlotBytes(pool) * size_t(pool->pageRecords);
}

// Called without the lock: a failed request runs the memory manager's failure hook, which may throw.
static RecordPage* Pool_NewPage(const RecordPool* pool)
{
    auto* page = static_cast<RecordPage*>(
        MemoryManager::AllocAligned(Pool_PageBytes(pool), RECORD_LINE_BYTES, __FILE__, __LINE__, false));
    if (!page)
        return nullptr;
    *page = RecordPage{nullptr, nullptr, nullptr, pool->pageRecords, 0, false};
    RECORD_POISON(reinterpret_cast<uint8_t*>(page) + RECORD_PAGE_HEADER, Pool_PageBytes(pool) - RECORD_PAGE_HEADER);
    return page;
}

// Records are made on the main thread and ended there or on the collector thread, so the pool needs the
// allocator lock only once that thread runs: a locked instruction is a good part of a record's cost. The
// thread starts from the main thread, so no operation begun without the lock overlaps one of the thread.
static bool Pool_Lock()
{
    if (!GC_ThreadStarted())
        return false;
    MemoryManager::Lock();
    return true;
}

static void Pool_Unlock(bool locked)
{
    if (locked)
        MemoryManager::Unlock();
}

// Asks for the lines of the record the next take hands out, to be written: records are made in bursts
// (a wave of bullets, a room's start), and a constructor writing every line of a record that has left
// the caches would otherwise wait on each line, and the allocator lock it takes next on all of them.
static void Pool_PrefetchNext(const RecordPool* pool)
{
    const RecordPage* page = pool->open;
    if (!page)
        return;
    const uint8_t* next = static_cast<const uint8_t*>(page->freeList);
    if (!next && page->untouched > 0)
        next = reinterpret_cast<const uint8_t*>(page) + RECORD_PAGE_HEADER +
               Pool_SlotBytes(pool) * size_t(pool->pageRecords - page->untouched);
    if (!next)
        return;
    for (size_t line = 0; line < Pool_SlotBytes(pool); line += RECORD_LINE_BYTES)
        __builtin_prefetch(next + line, 1);
}

void* RecordPool_Take(RecordPool* pool)
{
    bool locked = Pool_Lock();
    RecordPage* page = pool->open;
    if (!page) {
        Pool_Unlock(locked);
        page = Pool_NewPage(pool);
        if (!page)
            return nullptr;
        locked = Pool_Lock();
        pool->pageCount++;
        pool->emptyPages++;
        Pool_Open(pool, page);
    }
    uint8_t* slot;
    if (page->freeList) {
        slot = static_cast<uint8_t*>(page->freeList);
        RECORD_UNPOISON(slot, Pool_SlotBytes(pool));
        page->freeList = *static_cast<void**>(page->freeList);
    } else {
        // In address order, so records made one after another lie one after another.
        size_t index = size_t(pool->pageRecords - page->untouched--);
        slot = reinterpret_cast<uint8_t*>(page) + RECORD_PAGE_HEADER + Pool_SlotBytes(pool) * index;
        RECORD_UNPOISON(slot, Pool_SlotBytes(pool));
        Pool_PageOf(pool, slot) = page;
    }
    if (page->live++ == 0)
        pool->emptyPages--;
    if (!page->freeList && page->untouched == 0)
        Pool_Close(pool, page);
    if (++pool->liveRecords > pool->peakRecords)
        pool->peakRecords = pool->liveRecords;
    Pool_PrefetchNext(pool);
    Pool_Unlock(locked);
    return slot;
}

void RecordPool_Give(RecordPool* pool, void* record)
{
    if (!record)
        return;
    bool locked = Pool_Lock();
    uint8_t* slot = static_cast<uint8_t*>(record);
    RecordPage* page = Pool_PageOf(pool, slot);
    *static_cast<void**>(record) = page->freeList;
    page->freeList = record;
    RECORD_POISON(slot, Pool_SlotBytes(pool));
    pool->liveRecords--;
    if (!page->isOpen)
        Pool_Open(pool, page);
    if (--page->live == 0) {
        if (pool->emptyPages < pool->spareLimit) {
            pool->emptyPages++;
        } else {
            Pool_Close(pool, page);
            pool->pageCount--;
            RECORD_UNPOISON(reinterpret_cast<uint8_t*>(page) + RECORD_PAGE_HEADER,
                            Pool_SlotBytes(pool) * size_t(pool->pageRecords));
            MemoryManager::Free(page);
        }
    }
    Pool_Unlock(locked);
}

void* RecordPool_TakeSlots(RecordPool* pool, uint32_t width)
{
    if (width == 0 || width > uint32_t(RECORD_POOL_SLOT_WIDTHS))
        return nullptr;
    bool locked = Pool_Lock();
    void* slots = pool->keptSlots[width];
    if (slots) {
        RECORD_UNPOISON(slots, SLOT_VALUE_BYTES * width);
        pool->keptSlots[width] = *static_cast<void**>(slots);
        pool->keptSlotCounts[width]--;
    }
    Pool_Unlock(locked);
    return slots;
}

bool RecordPool_KeepSlots(RecordPool* pool, void* slots, uint32_t width)
{
    if (!slots || width == 0 || width > uint32_t(RECORD_POOL_SLOT_WIDTHS))
        return false;
    bool locked = Pool_Lock();
    bool kept = pool->keptSlotCounts[width] < pool->peakRecords;
    if (kept) {
        *static_cast<void**>(slots) = pool->keptSlots[width];
        pool->keptSlots[width] = slots;
        pool->keptSlotCounts[width]++;
        RECORD_POISON(slots, SLOT_VALUE_BYTES * width);
    }
    Pool_Unlock(locked);
    return kept;
}
