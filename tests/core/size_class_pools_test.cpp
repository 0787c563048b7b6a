// The pools themselves: page carving, free lists, the page table and private-pool releases.
#include "core/memory_manager.h"
#include "core/page_table.h"
#include "core/size_class_pools.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <vector>

// Each pool is a type of its own with its shape in compile-time constants. This puts the constants
// next to the expected numbers in one common type, so that a plain array can hold them all.
struct PoolShape {
    uint32_t elementsPerPage;
    size_t pageAllocBytes;
    uint32_t expectedElements;
    size_t expectedAlloc;
};

// The pool argument serves only to deduce the type; the instance itself is not read.
template <typename Pool>
static PoolShape ShapeOf(const Pool&, uint32_t elements, size_t alloc)
{
    return {Pool::ELEMENTS_PER_PAGE, Pool::PAGE_ALLOC_BYTES, elements, alloc};
}

TEST(SizeClassPools, TenInstancesHaveTheirPageShapes)
{
    // A page allocation is the payload plus 16 bytes plus one element, and it yields one element
    // less than the payload divided by the element size. For g_Bucket8 that is 131072 + 16 + 8 =
    // 131096 bytes and 131072 / 8 - 1 = 16383 elements.
    const PoolShape shapes[] = {
        ShapeOf(g_Bucket8, 16383, 131096),
        ShapeOf(g_Bucket16, 16383, 262176),
        ShapeOf(g_Bucket32, 8191, 262192),
        ShapeOf(g_Bucket64, 8191, 524368),
        ShapeOf(g_Bucket128, 4095, 524432),
        ShapeOf(g_Bucket256, 4095, 1048848),
        ShapeOf(g_Bucket512, 4095, 2097680),
        ShapeOf(g_Bucket16K, 15, 278544),
        ShapeOf(g_PropertyCellPool, 65535, 1048608),
        ShapeOf(g_InterpreterStackPool, 31, 1081360),
    };
    for (const PoolShape& s : shapes) {
        EXPECT_EQ(s.elementsPerPage, s.expectedElements);
        EXPECT_EQ(s.pageAllocBytes, s.expectedAlloc);
    }
}

// Pools of their own, so other tests' traffic never touches their counts; they live for
// the process, as their pages stay in the page table.
static CBucket<8u, 131072u, true> g_fresh8;
static CBucket<64u, 524288u, true> g_fresh64;
// Small pages of 4096 / 64 - 1 = 63 elements, so that a test can fill many pages with few
// allocations.
static CBucket<64u, 4096u, true> g_smallPages;
// The last argument false makes the pool private: its elements go back through its own Release and
// not through MemoryManager::Free.
static CBucket<16u, 1048576u, false> g_privateCells;

TEST(SizeClassPools, FirstAllocationCarvesOnePage)
{
    // Alloc on a shared pool is called with the memory manager's lock held. The private pools
    // further down are used without it.
    MemoryManager::Lock();
    uint8_t* e = static_cast<uint8_t*>(g_fresh8.Alloc(false));
    MemoryManager::Unlock();
    ASSERT_NE(g_fresh8.page, nullptr);
    // The page begins with a page pointer, which is null for the pool's first page.
    EXPECT_EQ(*reinterpret_cast<uint8_t**>(g_fresh8.page), nullptr);
    EXPECT_EQ(g_fresh8.freeCount, 16382);
    EXPECT_EQ(g_fresh8.inUse, 1);
    uintptr_t last = 0;
    EXPECT_EQ(PageTable_Find(e, &last), g_fresh8.page);
    // PageTable_Find reports the address of the page's last byte, hence the + 1 to get the size.
    EXPECT_EQ(last - reinterpret_cast<uintptr_t>(g_fresh8.page) + 1, 131096u);
    EXPECT_EQ(PageTable_Owner(g_fresh8.page), static_cast<CBucketBase*>(&g_fresh8));
}

TEST(SizeClassPools, ElementsDescendAlignedAndUnwrittenBytesRead0x78)
{
    MemoryManager::Lock();
    std::vector<uint8_t*> taken;
    for (int i = 0; i < 100; i++)
        taken.push_back(static_cast<uint8_t*>(g_fresh64.Alloc(false)));
    MemoryManager::Unlock();
    uint8_t* page = g_fresh64.page;
    // All 100 elements fit one page of 8191, so neighbours in the list are exactly 64 bytes apart,
    // from high addresses to low. The bounds skip the 16 bytes at the start of the page.
    for (size_t i = 0; i < taken.size(); i++) {
        uint8_t* e = taken[i];
        EXPECT_EQ(reinterpret_cast<uintptr_t>(e) % 64, 0u);
        EXPECT_GE(e, page + 16);
        EXPECT_LE(e + 64, page + 16 + 524288);
        if (i > 0) {
            EXPECT_EQ(e, taken[i - 1] - 64);
        }
        // The first pointer-sized bytes are left out because a free element keeps its link to the
        // next one there. Alloc(false) does not clear the element, so the remaining bytes still
        // show the fill.
        for (int b = sizeof(void*); b < 64; b++)
            ASSERT_EQ(e[b], 0x78) << "element " << i << " byte " << b;
    }
    // The first element handed out is the top one of the page.
    EXPECT_GT(taken[0] + 2 * 64, page + 16 + 524288);
    // Free is given only the address and has to find the owning pool itself. The counts below show
    // that all 100 elements came back to this one.
    for (uint8_t* e : taken)
        MemoryManager::Free(e);
    EXPECT_EQ(g_fresh64.inUse, 0);
    EXPECT_EQ(g_fresh64.freeCount, 8191);
}

TEST(SizeClassPools, PageTableFindsEveryBlockAfterGrowing)
{
    const int perPage = decltype(g_smallPages)::ELEMENTS_PER_PAGE;
    std::vector<void*> taken;
    MemoryManager::Lock();
    // Takes 20 * 63 = 1260 elements, which need 20 pages and so bring the table above 16 entries.
    for (int i = 0; i < 20 * perPage; i++)
        taken.push_back(g_smallPages.Alloc(false));
    MemoryManager::Unlock();
    EXPECT_GT(PageTable_Count(), 16);
    for (void* e : taken) {
        uint8_t* page = PageTable_Find(e);
        ASSERT_NE(page, nullptr);
        ASSERT_EQ(PageTable_Owner(page), static_cast<CBucketBase*>(&g_smallPages));
        // A pool element carries no header: the validity test is for heap blocks.
        ASSERT_FALSE(MemoryManager::IsValidBlock(e));
    }
    // Nor is an address inside an element.
    EXPECT_FALSE(MemoryManager::IsValidBlock(static_cast<uint8_t*>(taken[5]) + 8));
    for (void* e : taken)
        MemoryManager::Free(e);
    EXPECT_EQ(g_smallPages.inUse, 0);
    EXPECT_EQ(g_smallPages.freeCount, 20 * perPage);
    g_smallPages.CheckFreeList();
}

// A search remembers the page it found; the answers around that page's ends, for another page, and
// after a page entered later, are those of a fresh search.
TEST(SizeClassPools, PageTableAnswersAroundARememberedPageAsWithout)
{
    MemoryManager::Lock();
    void* e = g_fresh8.Alloc(false);
    void* other = g_fresh64.Alloc(false);
    MemoryManager::Unlock();
    uint8_t* page = g_fresh8.page;
    uintptr_t last = 0;
    ASSERT_EQ(PageTable_Find(e, &last), page);
    struct Case {
        const char* name;
        const void* address;
        const uint8_t* page;
    };
    // The order matters, since each search may change the remembered page. The fifth case moves it
    // to the other pool's page, and the sixth has to find the first page again. A page's range
    // leaves out its first byte and includes its last, so the page address itself gives null.
    const Case cases[] = {
        {"the page's first byte", page, nullptr},
        {"its second byte", page + 1, page},
        {"its last byte", reinterpret_cast<const void*>(last), page},
        {"the element again", e, page},
        {"an element of another page", other, g_fresh64.page},
        {"the first page's element after the other", e, page},
    };
    for (const Case& c : cases) {
        uintptr_t found = 0;
        uint8_t* answer = PageTable_Find(c.address, &found);
        EXPECT_EQ(answer, c.page) << c.name;
        // The stored end belongs to this page only; the null answer and the other pool's page have
        // nothing to compare with it.
        if (answer == page) {
            EXPECT_EQ(found, last) << c.name;
        }
    }
    // Past the last byte lies no byte of this page, whatever the search answers.
    EXPECT_NE(PageTable_Find(reinterpret_cast<const void*>(last + 1)), page);
    // Pages entered after the search move the table's entries; the remembered page still answers.
    const int perPage = decltype(g_smallPages)::ELEMENTS_PER_PAGE;
    std::vector<void*> taken;
    MemoryManager::Lock();
    for (int i = 0; i < 3 * perPage; i++)
        taken.push_back(g_smallPages.Alloc(false));
    MemoryManager::Unlock();
    EXPECT_EQ(PageTable_Find(e), page);
    for (void* t : taken)
        ASSERT_EQ(PageTable_Owner(PageTable_Find(t)), static_cast<CBucketBase*>(&g_smallPages));
    for (void* t : taken)
        MemoryManager::Free(t);
    MemoryManager::Free(e);
    MemoryManager::Free(other);
}

TEST(SizeClassPools, PoolAllocChoosesTheSmallestFittingClass)
{
    MemoryManager::Init();
    struct Case {
        size_t request;
        int32_t element;    // 0: refused
    };
    // Requests up to 512 are rounded up to the next class, so 100 gets 128. The 16384 class serves
    // only that exact size: 16383 is refused although it would fit, and so is everything tested
    // between the classes, above them, or at zero.
    const Case cases[] = {{1, 8}, {8, 8}, {9, 16}, {17, 32}, {100, 128}, {200, 256}, {512, 512},
                          {16384, 16384}, {513, 0}, {16383, 0}, {16385, 0}, {0, 0}};
    MemoryManager::Lock();
    for (const Case& c : cases) {
        void* e = MemoryManager::PoolAlloc(c.request, true);
        if (c.element == 0) {
            EXPECT_EQ(e, nullptr) << c.request;
            continue;
        }
        ASSERT_NE(e, nullptr) << c.request;
        uint8_t* page = PageTable_Find(e);
        ASSERT_NE(page, nullptr);
        EXPECT_EQ(PageTable_Owner(page)->ElementSize(), c.element) << c.request;
        // The whole element must be zero, not just the bytes asked for: a request of 100 has 128
        // bytes checked.
        for (int32_t b = 0; b < c.element; b++)
            ASSERT_EQ(static_cast<uint8_t*>(e)[b], 0);
        EXPECT_FALSE(MemoryManager::IsValidBlock(e));
        // Runs with the lock already held, while other tests call Free without it, so it has to
        // work both ways.
        MemoryManager::Free(e);
    }
    MemoryManager::Unlock();
}

TEST(SizeClassPools, PrivatePoolRefusesForeignAddresses)
{
    void* cell = g_privateCells.Alloc(true);
    ASSERT_NE(cell, nullptr);
    int32_t inUse = g_privateCells.inUse;
    int32_t freeCount = g_privateCells.freeCount;
    // One static and one stack address, neither inside a page of the pool. Release must answer
    // false for them and leave both counts alone.
    static uint8_t foreign[64];
    uint64_t local = 0;
    EXPECT_FALSE(g_privateCells.Release(foreign + 16));
    EXPECT_FALSE(g_privateCells.Release(&local));
    EXPECT_EQ(g_privateCells.inUse, inUse);
    EXPECT_EQ(g_privateCells.freeCount, freeCount);
    // Private elements are not memory-manager blocks.
    EXPECT_FALSE(MemoryManager::IsValidBlock(cell));
    EXPECT_TRUE(g_privateCells.Release(cell));
    EXPECT_EQ(g_privateCells.inUse, inUse - 1);
}

TEST(SizeClassPoolsDeathTest, DamagedFreeListStopsTheProcess)
{
    static CBucket<32u, 4096u, false> pool;
    void* e = pool.Alloc(false);
    pool.Release(e);
    int64_t checked = g_poolCheckedElements;
    pool.CheckFreeList();
    // The check adds the number of elements it walked to a global counter. With the only element
    // given back, that is the full page of 4096 / 32 - 1 = 127.
    EXPECT_EQ(g_poolCheckedElements - checked, pool.freeCount);
#if !VANTREL_CHECKED_HEAP
    static uint8_t outside[64];
    // The link in the first free element is overwritten to point outside the pool, and the walk
    // must stop the process there. The statement runs in a child process, so the pool in this
    // process keeps its intact list.
    EXPECT_DEATH(
        {
            *static_cast<void**>(pool.freeList) = outside + 32;
            pool.CheckFreeList();
        },
        "");
#endif
}
