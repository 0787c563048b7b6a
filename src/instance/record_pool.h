// RecordPool: same-size records carved from pages of memory-manager blocks, for objects made and ended
// by the thousand each step (instances). A page goes back to the memory manager once all its records are
// free and the pool already holds enough empty ones, so memory follows the most records alive at once.
#pragma once
#include <cstddef>
#include <cstdint>

struct RecordPage;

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
};

// A record of the pool's size; null only when the memory manager failed.
void* RecordPool_Take(RecordPool* pool);
// Null is ignored. Safe from the collector thread: while it runs, the pool works under the allocator lock.
void RecordPool_Give(RecordPool* pool, void* record);

// The pool of instance records.
extern RecordPool g_InstanceRecords;
