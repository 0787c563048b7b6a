// The checked routing: every block is its own system allocation, so the sanitizer sees overruns.
#include "core/memory_manager.h"
#include "core/size_class_pools.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <cstring>

#if VANTREL_CHECKED_HEAP

class CheckedRoutingTest : public ::testing::Test {
protected:
    void SetUp() override { MemoryManager::Init(); }
};

// A request for 24 bytes is served by a 32-byte element. Its header lies in front of the returned
// pointer, with the size at p - 24 and the guard at p - 20.
TEST_F(CheckedRoutingTest, PoolClassBlockIsAHeaderedElementOutsideTheStatistics)
{
    MemoryStats before = MemoryManager::GetStats();
    uint8_t* p = static_cast<uint8_t*>(MemoryManager::Alloc(24, __FILE__, __LINE__, true));
    uint32_t guard;
    std::memcpy(&guard, p - 20, 4);
    EXPECT_EQ(guard, 0xDEADC0DEu);
    int32_t size;
    std::memcpy(&size, p - 24, 4);
    EXPECT_EQ(size, 32);
    EXPECT_EQ(MemoryManager::GetStats().bytesInUse, before.bytesInUse);
    EXPECT_EQ(MemoryManager::GetStats().blockCount, before.blockCount);
    p[31] = 1;  // the whole element is the caller's
    MemoryManager::Free(p);
}

TEST_F(CheckedRoutingTest, PrivatePoolElementsAreSeparateBlocks)
{
    void* a = g_PropertyCellPool.Alloc(false);
    void* b = g_PropertyCellPool.Alloc(false);
    // No page is ever set up in this routing, as each element is allocated separately.
    EXPECT_EQ(g_PropertyCellPool.page, nullptr);
    EXPECT_TRUE(g_PropertyCellPool.Release(a));
    // Releasing the same element again is refused with false instead of being passed on to the
    // system heap.
    EXPECT_FALSE(g_PropertyCellPool.Release(a));
    EXPECT_TRUE(g_PropertyCellPool.Release(b));
}

// Index 32 is the first byte past the 32-byte element; index 31 would still be valid. The write
// happens in the death test's child process, so this process keeps an intact heap.
TEST(CheckedRoutingDeathTest, WritePastAPoolClassElementIsReported)
{
    MemoryManager::Init();
    EXPECT_DEATH(
        {
            uint8_t* p = static_cast<uint8_t*>(MemoryManager::Alloc(24, __FILE__, __LINE__, false));
            p[32] = 1;
        },
        "heap-buffer-overflow");
}

// The pointer variable is volatile so that the compiler must reload it after Free and cannot drop
// the store as a dead one.
TEST(CheckedRoutingDeathTest, UseAfterFreeIsReported)
{
    MemoryManager::Init();
    EXPECT_DEATH(
        {
            uint8_t* volatile p = static_cast<uint8_t*>(MemoryManager::Alloc(24, __FILE__, __LINE__, false));
            MemoryManager::Free(p);
            p[0] = 1;
        },
        "heap-use-after-free");
}

TEST(CheckedRoutingDeathTest, WritePastAPrivateCellIsReported)
{
    EXPECT_DEATH(
        {
            uint8_t* cell = static_cast<uint8_t*>(g_PropertyCellPool.Alloc(false));
            cell[16] = 1;
        },
        "heap-buffer-overflow");
}

#endif
