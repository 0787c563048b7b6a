// Heap blocks, resizing, failure reports and aligned blocks; built for both block routings.
#include "core/memory_manager.h"
#include "core/page_table.h"
#include "core/size_class_pools.h"

#include <gtest/gtest.h>
#include <unistd.h>

#include <atomic>
#include <chrono>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <future>
#include <stdexcept>
#include <string>
#include <thread>
#include <vector>

// Copies the bytes instead of casting the pointer, so neither alignment nor the type stored there
// matters.
static uint32_t ReadWord32(const void* at)
{
    uint32_t w;
    std::memcpy(&w, at, 4);
    return w;
}

// Made by a static initialiser, before anything calls Init.
static bool g_preInitPoolsOn = SizeClass_PoolsEnabled();
// The flag above is initialised first, since initialisers within one file run in order, and so
// tells whether the pools were already on when this block was made.
static void* g_preInitBlock = MemoryManager::Alloc(100, __FILE__, __LINE__, false);

// Hook and system heap are state of the whole process. They are reset both before and after a
// test, so a refusing heap or a recording hook does not reach the next one.
class MemoryManagerTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        MemoryManager::Init();
        MemoryManager::SetFailureHook(nullptr);  // failed requests answer null instead of ending the process
    }
    void TearDown() override
    {
        MemoryManager::SetFailureHook(nullptr);
        MemoryManager::SetSystemHeap(nullptr, nullptr);
    }
};

// Failure injection: the system heap refuses anything of 4 GiB or more.
static void* RefuseHugeAlloc(size_t size)
{
    return size >= (size_t(1) << 32) ? nullptr : std::malloc(size);
}

// Holds what the last hook call received and how many calls there were; a test assigns a fresh
// record before it counts.
struct HookRecord {
    int calls = 0;
    std::string message;
    int code = 0;
};
static HookRecord g_hook;

static void RecordingHook(const char* message, int code)
{
    g_hook.calls++;
    g_hook.message = message;
    g_hook.code = code;
}

// Leaves the allocator through an exception instead of returning to it, as a hook that raises an
// error does.
static void ThrowingHook(const char* message, int)
{
    throw std::runtime_error(message);
}

TEST_F(MemoryManagerTest, HeapBlockCarriesItsHeaderAndMovesEveryTotal)
{
    // Totals are compared as differences, because other blocks may be alive in the process.
    MemoryStats before = MemoryManager::GetStats();
    uint8_t* p = static_cast<uint8_t*>(MemoryManager::Alloc(1000, __FILE__, __LINE__, false));
    ASSERT_NE(p, nullptr);
    int32_t size;
    // The header takes the 32 bytes before the pointer, with the size at offset 8 and the two
    // guard words at 12 and 16. A request of 1000 bytes has no size class and therefore gets such
    // a header.
    std::memcpy(&size, p - 32 + 8, 4);
    EXPECT_EQ(size, 1000);
    EXPECT_EQ(ReadWord32(p - 32 + 12), 0xDEADC0DEu);
    EXPECT_EQ(ReadWord32(p - 32 + 16), 0xBAADB00Bu);
    EXPECT_TRUE(MemoryManager::IsValidBlock(p));

    MemoryStats during = MemoryManager::GetStats();
    EXPECT_EQ(during.bytesInUse - before.bytesInUse, 1000);
    EXPECT_EQ(during.bytesTotal - before.bytesTotal, 1000);
    EXPECT_EQ(during.bytes32 - before.bytes32, 1000u);
    EXPECT_EQ(during.blockCount - before.blockCount, 1);

    MemoryManager::Free(p);
    MemoryStats after = MemoryManager::GetStats();
    EXPECT_EQ(after.bytesInUse, before.bytesInUse);
    EXPECT_EQ(after.bytesTotal, before.bytesTotal);
    EXPECT_EQ(after.bytes32, before.bytes32);
    EXPECT_EQ(after.blockCount, before.blockCount);
}

TEST_F(MemoryManagerTest, ZeroSizeAndNullAreQuietNoOps)
{
    // The recording hook is installed so that the test can tell a quiet null from a reported
    // failure.
    MemoryManager::SetFailureHook(RecordingHook);
    g_hook = HookRecord();
    EXPECT_EQ(MemoryManager::Alloc(0, __FILE__, __LINE__, true), nullptr);
    EXPECT_EQ(MemoryManager::AllocAligned(0, 64, __FILE__, __LINE__, true), nullptr);
    EXPECT_EQ(MemoryManager::ReAlloc(nullptr, 0, __FILE__, __LINE__), nullptr);
    EXPECT_EQ(g_hook.calls, 0);
    MemoryStats before = MemoryManager::GetStats();
    MemoryManager::Free(nullptr);
    EXPECT_EQ(MemoryManager::GetStats().bytesInUse, before.bytesInUse);
    EXPECT_FALSE(MemoryManager::IsValidBlock(nullptr));
}

TEST_F(MemoryManagerTest, BlockMadeBeforeInitIsFreedAsAHeapBlock)
{
    // If the pools had been on already, the 100 bytes would have come from a pool and the test
    // would prove nothing.
    ASSERT_FALSE(g_preInitPoolsOn) << "something switched the pools on before this file's initialisers";
    ASSERT_NE(g_preInitBlock, nullptr);
    EXPECT_TRUE(MemoryManager::IsValidBlock(g_preInitBlock));
    MemoryStats before = MemoryManager::GetStats();
    MemoryManager::Free(g_preInitBlock);
    g_preInitBlock = nullptr;
    MemoryStats after = MemoryManager::GetStats();
    // After Init a request of 100 bytes belongs to the 128-byte class, yet this block must be
    // released by what it is, a heap block counted with its 100 bytes.
    EXPECT_EQ(before.bytesInUse - after.bytesInUse, 100);
    EXPECT_EQ(before.blockCount - after.blockCount, 1);
}

// A released heap block loses its guards, so a second release is not counted again; the
// pointer then goes to the system release as any unknown pointer does.
static std::vector<void*> g_released;
// Keeps the memory instead of returning it, so that the test may still look at the headers of
// released blocks and pass the same pointers in again.
static void KeepReleased(void* p)
{
    g_released.push_back(p);
}

TEST_F(MemoryManagerTest, SecondReleaseOfAHeapBlockIsNotCountedAgain)
{
    uint8_t* p = static_cast<uint8_t*>(MemoryManager::Alloc(2000, __FILE__, __LINE__, false));
    uint8_t* a = static_cast<uint8_t*>(MemoryManager::AllocAligned(3000, 4096, __FILE__, __LINE__, false));
    ASSERT_NE(p, nullptr);
    ASSERT_NE(a, nullptr);
    MemoryStats before = MemoryManager::GetStats();
    g_released.clear();
    // Replaces just the release function; the allocation side stays with the default heap.
    MemoryManager::SetSystemHeap(nullptr, KeepReleased);
    MemoryManager::Free(p);
    MemoryManager::Free(a);
    MemoryStats once = MemoryManager::GetStats();
    // An aligned block is counted with its padding of alignment less one: 3000 + 4095 = 7095
    // bytes, together with the first block 9095.
    EXPECT_EQ(before.bytesInUse - once.bytesInUse, 2000 + 3000 + 4095);
    EXPECT_EQ(before.blockCount - once.blockCount, 2);
    EXPECT_FALSE(MemoryManager::IsValidBlock(p));
    EXPECT_FALSE(MemoryManager::IsValidBlock(a));

    MemoryManager::Free(p);
    MemoryManager::Free(a);
    MemoryStats twice = MemoryManager::GetStats();
    EXPECT_EQ(twice.bytesInUse, once.bytesInUse);
    EXPECT_EQ(twice.blockCount, once.blockCount);
    // The first two releases pass the true start of each block, 32 bytes before the pointer for
    // the first. The second two pass the pointers just as the caller gave them, because the guards
    // are gone.
    ASSERT_EQ(g_released.size(), 4u);
    EXPECT_EQ(g_released[0], p - 32);
    EXPECT_EQ(g_released[2], p);
    EXPECT_EQ(g_released[3], a);
    MemoryManager::SetSystemHeap(nullptr, nullptr);
    // Only the first two entries are starts of system blocks; the other two point inside the same
    // blocks and must not be freed.
    std::free(g_released[0]);
    std::free(g_released[1]);
}

struct SizeClassCase {
    size_t request;
    size_t element;     // 0: a heap block
};

TEST_F(MemoryManagerTest, RequestsComeFromTheirSizeClass)
{
    // Requests up to 512 bytes are rounded up to a power of two, at least 8: 9 becomes 16 and 100
    // becomes 128. The size 16384 has a class of its own that serves the exact size only, so 16383
    // goes to the heap, as does 513.
    const SizeClassCase cases[] = {
        {1, 8}, {8, 8}, {9, 16}, {24, 32}, {100, 128}, {512, 512}, {16384, 16384}, {513, 0}, {16383, 0},
    };
    for (const SizeClassCase& c : cases) {
        SCOPED_TRACE(c.request);
        MemoryStats before = MemoryManager::GetStats();
        void* p = MemoryManager::Alloc(c.request, __FILE__, __LINE__, false);
        ASSERT_NE(p, nullptr);
        // Only heap blocks carry the header the test reads; pool elements have none.
        EXPECT_EQ(MemoryManager::IsValidBlock(p), c.element == 0);
        MemoryStats during = MemoryManager::GetStats();
        // A pool element counts with its full size, a heap block with the size that was requested.
        size_t current = c.element ? c.element : c.request;
        // Pool elements leave these totals unchanged, so bytesInUse and blockCount move for heap
        // blocks alone.
        EXPECT_EQ(during.bytesInUse - before.bytesInUse, c.element ? 0 : int64_t(c.request));
        EXPECT_EQ(during.blockCount - before.blockCount, c.element ? 0 : 1);
#if !VANTREL_CHECKED_HEAP
        // The page table tells the two kinds apart: a pool element lies on a page whose owner
        // knows the element size, while a heap block has no page entry.
        uint8_t* page = PageTable_Find(p);
        if (c.element) {
            ASSERT_NE(page, nullptr);
            EXPECT_EQ(size_t(PageTable_Owner(page)->ElementSize()), c.element);
            EXPECT_EQ(reinterpret_cast<uintptr_t>(p) % c.element, 0u);
        } else {
            EXPECT_EQ(page, nullptr);
        }
#endif
        // Its current size is the whole element: resizing up to it keeps the block.
        EXPECT_EQ(MemoryManager::ReAlloc(p, current, __FILE__, __LINE__), p);
        // One byte beyond the current size forces a move, such as 129 bytes for a 128-byte
        // element. The resize releases the old block itself, so only the new one is freed here.
        void* moved = MemoryManager::ReAlloc(p, current + 1, __FILE__, __LINE__);
        EXPECT_NE(moved, p);
        MemoryManager::Free(moved);
        MemoryStats after = MemoryManager::GetStats();
        EXPECT_EQ(after.bytesInUse, before.bytesInUse);
        EXPECT_EQ(after.blockCount, before.blockCount);
    }
}

TEST_F(MemoryManagerTest, ZeroFillClearsTheWholeElement)
{
    uint8_t* p = static_cast<uint8_t*>(MemoryManager::Alloc(100, __FILE__, __LINE__, true));
    // Writes past the 100 bytes requested, which is allowed because the element is 128 bytes long.
    // If the next request gets the same element, bytes 100 to 127 would still hold 0xAB unless the
    // fill covers the whole element.
    std::memset(p, 0xAB, 128);
    MemoryManager::Free(p);
    uint8_t* q = static_cast<uint8_t*>(MemoryManager::Alloc(100, __FILE__, __LINE__, true));
    for (int i = 0; i < 128; i++)
        ASSERT_EQ(q[i], 0) << "byte " << i;
    MemoryManager::Free(q);
}

TEST_F(MemoryManagerTest, ResizeNeverShrinksAndGrowsWithZeroedTail)
{
    // One size from a pool and one from the heap, since their current size is found in different
    // ways.
    for (size_t size : {size_t(24), size_t(1000)}) {
        void* p = MemoryManager::Alloc(size, __FILE__, __LINE__, false);
        // A resize to 0 does not free the block: the same pointer comes back and still has to be
        // released.
        for (size_t to : {size_t(0), size_t(1), size})
            EXPECT_EQ(MemoryManager::ReAlloc(p, to, __FILE__, __LINE__, true), p) << size << " -> " << to;
        MemoryManager::Free(p);
    }
    // A null pointer makes the resize a plain allocation, and the whole new block counts as the
    // zeroed tail.
    uint8_t* fresh = static_cast<uint8_t*>(MemoryManager::ReAlloc(nullptr, 300, __FILE__, __LINE__));
    ASSERT_NE(fresh, nullptr);
    for (int i = 0; i < 300; i++)
        ASSERT_EQ(fresh[i], 0);
    MemoryManager::Free(fresh);

    uint8_t* p = static_cast<uint8_t*>(MemoryManager::Alloc(1000, __FILE__, __LINE__, false));
    // Neighbouring bytes differ in this pattern, so a copy that is shifted or cut short shows up.
    for (int i = 0; i < 1000; i++)
        p[i] = static_cast<uint8_t>(i * 7 + 1);
    MemoryStats before = MemoryManager::GetStats();
    uint8_t* q = static_cast<uint8_t*>(MemoryManager::ReAlloc(p, 2000, __FILE__, __LINE__));
    ASSERT_NE(q, nullptr);
    for (int i = 0; i < 1000; i++)
        ASSERT_EQ(q[i], static_cast<uint8_t>(i * 7 + 1)) << i;
    for (int i = 1000; i < 2000; i++)
        ASSERT_EQ(q[i], 0) << i;
    // Growing from 1000 to 2000 bytes adds the difference only: the old block has left the totals
    // by now, and the number of blocks is the same.
    EXPECT_EQ(MemoryManager::GetStats().bytesInUse - before.bytesInUse, 1000);
    EXPECT_EQ(MemoryManager::GetStats().blockCount, before.blockCount);
    MemoryManager::Free(q);
}

TEST_F(MemoryManagerTest, SetLengthResizesInPlaceOfThePointer)
{
    void* p = MemoryManager::Alloc(600, __FILE__, __LINE__, false);
    void* old = p;
    // The new address is both returned and written back through the first argument, so the
    // caller's variable does not keep the old one.
    void* q = MemoryManager::SetLength(&p, 5000, __FILE__, __LINE__);
    EXPECT_NE(q, old);
    EXPECT_EQ(p, q);
    MemoryManager::Free(p);
}

static uint8_t g_foreignBuffer[256];

// The pointer lies 64 bytes into a static buffer, so the 32 header bytes read in front of it still
// belong to the buffer.
TEST_F(MemoryManagerTest, ResizingAForeignPointerAborts)
{
    // A death test matches what the child process writes to stderr, while the message goes to
    // stdout; dup2 joins the two. The question mark is escaped because the expected text is a
    // regular expression.
    EXPECT_DEATH(
        {
            dup2(STDERR_FILENO, STDOUT_FILENO);
            MemoryManager::ReAlloc(g_foreignBuffer + 64, 10, __FILE__, __LINE__);
        },
        "Why are we reallocing a block that we didn't alloc\\?!");
    EXPECT_FALSE(MemoryManager::IsValidBlock(g_foreignBuffer + 64));
}

TEST_F(MemoryManagerTest, FailedRequestDumpsTotalThenCallsTheHook)
{
    MemoryManager::SetSystemHeap(RefuseHugeAlloc, nullptr);
    MemoryManager::SetFailureHook(RecordingHook);
    g_hook = HookRecord();
    // Read before the request, because the dump shows the bytes in use without the failed size.
    long inUse = static_cast<long>(MemoryManager::GetStats().bytesInUse);
    testing::internal::CaptureStdout();
    void* p = MemoryManager::Alloc(5000000000ull, __FILE__, __LINE__, false);
    std::string printed = testing::internal::GetCapturedStdout();
    EXPECT_EQ(p, nullptr);
    char expected[128];
    std::snprintf(expected, sizeof expected, "Total memory used = %ld(0x%08lx) bytes\n", inUse, static_cast<unsigned long>(inUse));
    // Only the total is printed. The message with the requested size goes to the hook and is not
    // written to stdout as well.
    EXPECT_EQ(printed, expected);
    EXPECT_EQ(g_hook.calls, 1);
    EXPECT_EQ(g_hook.message, "Memory allocation failed: Attempting to allocate 5000000000 bytes\n");
    EXPECT_EQ(g_hook.code, 1);
}

TEST_F(MemoryManagerTest, FailedResizeReportsAndKeepsTheOldBlock)
{
    uint8_t* p = static_cast<uint8_t*>(MemoryManager::Alloc(1000, __FILE__, __LINE__, false));
    // A known fill shows afterwards whether the failed resize touched the old contents.
    std::memset(p, 0x5A, 1000);
    MemoryManager::SetSystemHeap(RefuseHugeAlloc, nullptr);
    MemoryManager::SetFailureHook(RecordingHook);
    g_hook = HookRecord();
    MemoryStats before = MemoryManager::GetStats();
    testing::internal::CaptureStdout();
    void* q = MemoryManager::ReAlloc(p, 5000000000ull, __FILE__, __LINE__);
    std::string printed = testing::internal::GetCapturedStdout();
    EXPECT_EQ(q, nullptr);
    // With a start position of 0, rfind can match only at the beginning, so this tests for a
    // prefix.
    EXPECT_EQ(printed.rfind("Total memory used = ", 0), 0u);
    EXPECT_EQ(g_hook.message, "Memory allocation failed: Attempting to allocate 5000000000 bytes\n");
    EXPECT_TRUE(MemoryManager::IsValidBlock(p));
    for (int i = 0; i < 1000; i++)
        ASSERT_EQ(p[i], 0x5A);
    EXPECT_EQ(MemoryManager::GetStats().bytesInUse, before.bytesInUse);

    void* keep = p;
    // On failure SetLength returns null but leaves the caller's pointer alone; storing the null
    // there would lose the only way to free the block.
    EXPECT_EQ(MemoryManager::SetLength(&keep, 5000000000ull, __FILE__, __LINE__), nullptr);
    EXPECT_EQ(keep, p);
    MemoryManager::Free(p);
}

TEST_F(MemoryManagerTest, FailedAlignedRequestReportsNothing)
{
    MemoryManager::SetSystemHeap(RefuseHugeAlloc, nullptr);
    MemoryManager::SetFailureHook(RecordingHook);
    g_hook = HookRecord();
    testing::internal::CaptureStdout();
    // Unlike Alloc, a failed aligned request neither prints nor calls the hook, so a null result
    // is the caller's only sign of failure.
    void* p = MemoryManager::AllocAligned(5000000000ull, 64, __FILE__, __LINE__, true);
    EXPECT_EQ(testing::internal::GetCapturedStdout(), "");
    EXPECT_EQ(p, nullptr);
    EXPECT_EQ(g_hook.calls, 0);
}

TEST_F(MemoryManagerTest, HookRunsWithTheLockReleased)
{
    MemoryManager::SetSystemHeap(RefuseHugeAlloc, nullptr);
    MemoryManager::SetFailureHook(ThrowingHook);
    testing::internal::CaptureStdout();
    // The exception passes right through Alloc, so a lock that was still held while the hook ran
    // could stay locked for good.
    EXPECT_THROW(MemoryManager::Alloc(5000000000ull, __FILE__, __LINE__, false), std::runtime_error);
    testing::internal::GetCapturedStdout();
    // The second allocation runs on a thread of its own, so that a lock left behind blocks that
    // thread and not the test.
    std::packaged_task<bool()> other([] {
        void* p = MemoryManager::Alloc(3000, __FILE__, __LINE__, true);
        MemoryManager::Free(p);
        return p != nullptr;
    });
    std::future<bool> done = other.get_future();
    std::thread thread(std::move(other));
    // A join would hang if the lock were stuck, and destroying a thread that is still joinable
    // ends the process, so the blocked thread is detached before the failure is reported.
    if (done.wait_for(std::chrono::seconds(20)) != std::future_status::ready) {
        thread.detach();
        FAIL() << "the allocator lock stayed held after the hook threw";
    }
    thread.join();
    EXPECT_TRUE(done.get());
}

TEST_F(MemoryManagerTest, AlignedBlocksAreMarkedAndAccepted)
{
    // Alignment 8 is met by any 16-aligned block without moving it, 4096 has to move it, and 128
    // may go either way.
    for (size_t alignment : {size_t(8), size_t(128), size_t(4096)}) {
        SCOPED_TRACE(alignment);
        MemoryStats before = MemoryManager::GetStats();
        uint8_t* a = static_cast<uint8_t*>(MemoryManager::AllocAligned(600, alignment, __FILE__, __LINE__, true));
        ASSERT_NE(a, nullptr);
        EXPECT_EQ(reinterpret_cast<uintptr_t>(a) % alignment, 0u);
        for (int i = 0; i < 600; i++)
            ASSERT_EQ(a[i], 0);
        // If the top bit of the word before the pointer is set, the block was moved, and the low
        // 31 bits give the distance back to its unaligned start.
        uint32_t distance = ReadWord32(a - 4);
        if (alignment == 4096) {
            EXPECT_TRUE(distance & 0x80000000u) << "a 4096 alignment must move a 16-aligned block";
        }
        if (distance & 0x80000000u) {
            EXPECT_EQ(ReadWord32(a - 8), 0x1234ABCDu);
            uint8_t* block = a - (distance & 0x7FFFFFFFu);
            EXPECT_GT(distance & 0x7FFFFFFFu, 0u);
            // The padding is alignment less one, so the move stays below the alignment. A block at
            // an address ending in 0x010 moves by 0xFF0, or 4080 bytes, to reach the next multiple
            // of 4096.
            EXPECT_LT(distance & 0x7FFFFFFFu, alignment);
            // Going back by the distance reaches the ordinary block, whose guard sits at offset 12
            // of the 32-byte header, hence 20 bytes before it.
            EXPECT_EQ(ReadWord32(block - 20), 0xDEADC0DEu);
        }
        EXPECT_TRUE(MemoryManager::IsValidBlock(a));
        EXPECT_EQ(MemoryManager::GetStats().bytesInUse - before.bytesInUse, int64_t(600 + alignment - 1));
        MemoryManager::Free(a);
        EXPECT_EQ(MemoryManager::GetStats().bytesInUse, before.bytesInUse);
        EXPECT_EQ(MemoryManager::GetStats().blockCount, before.blockCount);
    }
}

// Blocks of 2 GiB and more keep their full size, and a request beyond 4 GiB whose low 32 bits are
// small is never taken as fitting. Nothing is copied here: the pages stay untouched.
TEST_F(MemoryManagerTest, SizesAbove32BitsAreKeptWhole)
{
    // 2147483664 bytes, just past what a signed 32-bit size can hold.
    const size_t big = (size_t(1) << 31) + 16;
    void* p = MemoryManager::Alloc(big, __FILE__, __LINE__, false);
    ASSERT_NE(p, nullptr);
    EXPECT_EQ(MemoryManager::ReAlloc(p, big, __FILE__, __LINE__), p);
    EXPECT_EQ(MemoryManager::ReAlloc(p, 100, __FILE__, __LINE__), p);
    MemoryManager::SetSystemHeap(RefuseHugeAlloc, nullptr);
    // Cut to 32 bits this request would be 8 bytes and seem to fit in the block, giving p back.
    // Taken whole, it needs a new block, which the heap refuses, so the answer is null.
    EXPECT_EQ(MemoryManager::ReAlloc(p, (size_t(1) << 32) + 8, __FILE__, __LINE__), nullptr);
    MemoryManager::SetSystemHeap(nullptr, nullptr);
    MemoryStats before = MemoryManager::GetStats();
    // The total must fall by the full size, which a size read back from a 32-bit field could not
    // give.
    MemoryManager::Free(p);
    EXPECT_EQ(before.bytesInUse - MemoryManager::GetStats().bytesInUse, int64_t(big));
}

// Four threads allocate, fill, check and free pool and heap blocks at once: the one lock must
// keep the free lists, the page table and the totals whole.
TEST_F(MemoryManagerTest, ThreadsShareTheAllocatorSafely)
{
    MemoryStats before = MemoryManager::GetStats();
    std::atomic<int> damaged{0};
    // Each thread fills its blocks with its own number, 1 to 4, so a block handed to two threads
    // at once shows up as foreign bytes.
    auto work = [&](int seed) {
        struct Block {
            uint8_t* p;
            size_t size;
        };
        std::vector<Block> live;
        // Checks the fill before freeing and stops at the first wrong byte, so `damaged` counts
        // blocks and not bytes.
        auto release = [&](size_t at) {
            Block b = live[at];
            for (size_t i = 0; i < b.size; i++)
                if (b.p[i] != seed) {
                    damaged++;
                    break;
                }
            MemoryManager::Free(b.p);
            live.erase(live.begin() + static_cast<long>(at));
        };
        // A small generator that wraps at 32 bits, started differently for each seed, so the
        // threads follow different but repeatable sequences without sharing state.
        uint32_t x = static_cast<uint32_t>(seed) * 2654435761u + 1;
        for (int i = 0; i < 20000; i++) {
            x = x * 1664525u + 1013904223u;
            // One request in eight, on average, takes 600 to 2599 bytes from the heap; the rest
            // take 1 to 512 bytes from the pools.
            size_t size = (x >> 8) % 8 == 0 ? 600 + (x >> 20) % 2000 : 1 + (x >> 12) % 512;
            uint8_t* p = static_cast<uint8_t*>(MemoryManager::Alloc(size, __FILE__, __LINE__, false));
            std::memset(p, seed, size);
            live.push_back({p, size});
            // Frees a block picked by the generator once more than 64 are alive, and otherwise
            // about one time in four, so that blocks are released in a different order than they
            // were made.
            if (live.size() > 64 || (x & 3) == 0)
                release((x >> 4) % live.size());
        }
        // Whatever is left goes through the same check, and the totals can return to where they
        // began.
        while (!live.empty())
            release(live.size() - 1);
    };
    std::vector<std::thread> threads;
    for (int t = 1; t <= 4; t++)
        threads.emplace_back(work, t);
    // The totals are read only after all four threads have ended, since a running one could still
    // change them.
    for (std::thread& t : threads)
        t.join();
    EXPECT_EQ(damaged.load(), 0);
    MemoryStats after = MemoryManager::GetStats();
    EXPECT_EQ(after.bytesInUse, before.bytesInUse);
    EXPECT_EQ(after.blockCount, before.blockCount);
}
