// The record pool under instances: pages carved in address order on cache lines, records reused before a
// page is made, empty pages handed back beyond the spare, and a failed page request answered by null.
#include <gtest/gtest.h>

#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <set>
#include <vector>

#include "core/memory_manager.h"
#include "instance/record_pool.h"

namespace {

RecordPool Pool(size_t recordBytes, int32_t pageRecords, int32_t spareLimit)
{
    return RecordPool{recordBytes, pageRecords, spareLimit, nullptr, 0, 0, 0};
}

void GiveAll(RecordPool* pool, std::vector<void*>* records)
{
    for (void* record : *records)
        RecordPool_Give(pool, record);
    records->clear();
}

// Hands the kept pages back: a record taken and given with no spare allowed ends its page.
void Drain(RecordPool* pool)
{
    pool->spareLimit = 0;
    for (int32_t pages = pool->pageCount; pages > 0; pages--)
        RecordPool_Give(pool, RecordPool_Take(pool));
    EXPECT_EQ(pool->pageCount, 0);
}

TEST(RecordPool, PagesAreCarvedInAddressOrderAndRecordsStartOnCacheLinesWithoutOverlap)
{
    RecordPool pool = Pool(100, 4, 1);
    std::vector<void*> records;
    for (int i = 0; i < 9; i++) {
        void* record = RecordPool_Take(&pool);
        ASSERT_NE(record, nullptr);
        EXPECT_EQ(reinterpret_cast<uintptr_t>(record) % 64, 0u) << "fields lie at one place in their lines";
        std::memset(record, i, 100); // the whole record is the caller's
        records.push_back(record);
    }
    EXPECT_EQ(pool.pageCount, 3);
    EXPECT_EQ(pool.liveRecords, 9);
    for (int i = 0; i < 9; i++) {
        EXPECT_EQ(static_cast<uint8_t*>(records[size_t(i)])[99], uint8_t(i));
        if (i % 4 != 0) {
            EXPECT_GE(static_cast<uint8_t*>(records[size_t(i)]) - static_cast<uint8_t*>(records[size_t(i - 1)]), 100);
        }
    }
    GiveAll(&pool, &records);
    EXPECT_EQ(pool.liveRecords, 0);
    EXPECT_EQ(pool.pageCount, 1);
    EXPECT_EQ(pool.emptyPages, 1);
    Drain(&pool);
}

TEST(RecordPool, PagesFollowTheMostRecordsAliveAtOnce)
{
    struct Case {
        const char* name;
        int32_t spareLimit;
        int32_t alive;        // records alive at once while churning
        int32_t pagesWhile;   // pages while they are alive
        int32_t pagesAfter;   // pages once all are given back
    } cases[] = {
        {"within one page, no spare", 0, 3, 1, 0},
        {"within one page, one spare", 1, 4, 1, 1},
        {"three pages, one spare", 1, 10, 3, 1},
        {"three pages, two spares", 2, 9, 3, 2},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        RecordPool pool = Pool(48, 4, c.spareLimit);
        std::vector<void*> records;
        for (int round = 0; round < 50; round++) {
            while (int32_t(records.size()) < c.alive)
                records.push_back(RecordPool_Take(&pool));
            // Half go back in the middle of each round: the free records are taken before a new page.
            for (size_t i = 0; i < records.size(); i += 2) {
                RecordPool_Give(&pool, records[i]);
                records[i] = RecordPool_Take(&pool);
            }
            EXPECT_EQ(pool.pageCount, c.pagesWhile);
        }
        std::set<void*> distinct(records.begin(), records.end());
        EXPECT_EQ(distinct.size(), records.size());
        GiveAll(&pool, &records);
        EXPECT_EQ(pool.pageCount, c.pagesAfter);
        EXPECT_EQ(pool.emptyPages, c.pagesAfter);
        // Another burst starts in the kept pages.
        records.push_back(RecordPool_Take(&pool));
        EXPECT_EQ(pool.pageCount, c.pagesAfter ? c.pagesAfter : 1);
        GiveAll(&pool, &records);
        Drain(&pool);
    }
}

void* RefuseAll(size_t)
{
    return nullptr;
}

TEST(RecordPool, AFailedPageRequestGivesNullAndLeavesThePoolWhole)
{
    // Pages this large come from the system heap, which the test makes refuse.
    RecordPool pool = Pool(100000, 2, 0);
    void* first = RecordPool_Take(&pool);
    void* second = RecordPool_Take(&pool);
    ASSERT_NE(first, nullptr);
    ASSERT_NE(second, nullptr);
    MemoryManager::SetFailureHook(nullptr);
    MemoryManager::SetSystemHeap(RefuseAll, std::free);
    EXPECT_EQ(RecordPool_Take(&pool), nullptr);
    MemoryManager::SetSystemHeap(nullptr, nullptr);
    MemoryManager::SetFailureHook(MemoryManager::EndProcess);
    EXPECT_EQ(pool.pageCount, 1);
    EXPECT_EQ(pool.liveRecords, 2);
    RecordPool_Give(&pool, first);
    void* again = RecordPool_Take(&pool);
    EXPECT_EQ(again, first);
    RecordPool_Give(&pool, again);
    RecordPool_Give(&pool, second);
    RecordPool_Give(&pool, nullptr);
    EXPECT_EQ(pool.pageCount, 0);
}

// Kept slot arrays: by exact width, the newest handed out first, never more of one width than the most
// records alive at once, and no width beyond the limit.
TEST(RecordPool, SlotArraysAreKeptByWidthUpToTheMostRecordsAliveAtOnce)
{
    RecordPool pool = Pool(100, 4, 1);
    std::vector<void*> records;
    for (int i = 0; i < 3; i++)
        records.push_back(RecordPool_Take(&pool));
    GiveAll(&pool, &records);
    EXPECT_EQ(pool.peakRecords, 3);
    auto block = [](uint32_t width) { return MemoryManager::Alloc(16 * width, __FILE__, __LINE__, false); };
    std::vector<void*> three;
    for (int i = 0; i < 4; i++)
        three.push_back(block(3));
    void* one = block(1);
    void* widest = block(RECORD_POOL_SLOT_WIDTHS);
    void* tooWide = block(RECORD_POOL_SLOT_WIDTHS + 1);
    EXPECT_TRUE(RecordPool_KeepSlots(&pool, three[0], 3));
    EXPECT_TRUE(RecordPool_KeepSlots(&pool, three[1], 3));
    EXPECT_TRUE(RecordPool_KeepSlots(&pool, three[2], 3));
    EXPECT_FALSE(RecordPool_KeepSlots(&pool, three[3], 3)) << "a fourth of a width beyond three records";
    EXPECT_TRUE(RecordPool_KeepSlots(&pool, one, 1)) << "another width counts apart";
    EXPECT_TRUE(RecordPool_KeepSlots(&pool, widest, RECORD_POOL_SLOT_WIDTHS));
    EXPECT_FALSE(RecordPool_KeepSlots(&pool, tooWide, RECORD_POOL_SLOT_WIDTHS + 1));
    EXPECT_FALSE(RecordPool_KeepSlots(&pool, nullptr, 3));
    EXPECT_FALSE(RecordPool_KeepSlots(&pool, three[3], 0));
    EXPECT_EQ(RecordPool_TakeSlots(&pool, 2), nullptr) << "no width is handed out for another";
    EXPECT_EQ(RecordPool_TakeSlots(&pool, 0), nullptr);
    EXPECT_EQ(RecordPool_TakeSlots(&pool, RECORD_POOL_SLOT_WIDTHS + 1), nullptr);
    EXPECT_EQ(RecordPool_TakeSlots(&pool, 3), three[2]);
    EXPECT_EQ(RecordPool_TakeSlots(&pool, 3), three[1]);
    EXPECT_EQ(RecordPool_TakeSlots(&pool, 1), one);
    EXPECT_EQ(RecordPool_TakeSlots(&pool, 3), three[0]);
    EXPECT_EQ(RecordPool_TakeSlots(&pool, 3), nullptr);
    EXPECT_EQ(RecordPool_TakeSlots(&pool, RECORD_POOL_SLOT_WIDTHS), widest);
    // A taken array is the taker's whole: every byte may be written.
    std::memset(three[0], 0x5A, 16 * 3);
    for (void* b : three)
        MemoryManager::Free(b);
    MemoryManager::Free(one);
    MemoryManager::Free(widest);
    MemoryManager::Free(tooWide);
    Drain(&pool);
}

} // namespace
