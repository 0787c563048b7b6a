// RecordPool: same-size records carved from pages of memory-manager blocks, for objects made and ended
// by the thousand each step (instances). A page goes back to the memory manager once all its records are
// free and the pool already holds enough empty ones, so memory follows the most records alive at once.
#pragma once
#include <cstddef>
#include <cstdint>

struct RecordPage;

// Slot arrays of ended records kept for new ones, by their width in values, up to this width.
constexpr int32_t RECORD_POOL_SLOT_WIDTHS = 32;

struct RecordPool {
    size_t recordBytes;
    int32_t pageRecords;
    // Empty pages kept for the next burst instead of going back at once.
    int32_t spareLimit;
    // Pages with at least one free record, doubly linked through the pages.
    RecordPage* open;
    int32_t pageCount;
    int32_t emptyPages;
    int64_t liveRecords;
    // The most records alive at once: the kept slot arrays of each width never outnumber them.
    int64_t peakRecords = 0;
    // Kept slot arrays (memory-manager blocks) by width, linked through their first word.
    void* keptSlots[RECORD_POOL_SLOT_WIDTHS + 1] = {};
    int64_t keptSlotCounts[RECORD_POOL_SLOT_WIDTHS + 1] = {};
};

// A record of the pool's size; null only when the memory manager failed.
void* RecordPool_Take(RecordPool* pool);
// Null is ignored. Safe from the collector thread: while it runs, the pool works under the allocator lock.
void RecordPool_Give(RecordPool* pool, void* record);
// A kept slot array of exactly `width` values, its contents undefined, or null when none is kept.
void* RecordPool_TakeSlots(RecordPool* pool, uint32_t width);
// Keeps an ended record's slot array of `width` values, whose values it no longer holds, for a new record:
// an instance made in a wave of its kind then needs no allocation for its variables. False when the pool
// keeps no array of that width or has enough (the caller frees it then).
bool RecordPool_KeepSlots(RecordPool* pool, void* slots, uint32_t width);

// The pool of instance records.
extern RecordPool g_InstanceRecords;
