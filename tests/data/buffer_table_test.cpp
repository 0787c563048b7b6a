// The buffer table: lowest-first ids, growth in doubling segments, reservation from several threads
// while the main thread looks buffers up, and buffers made over given bytes.
#include "data/buffer.h"

#include <gtest/gtest.h>

#include <atomic>
#include <cstring>
#include <string>
#include <thread>
#include <vector>

#include "core/memory_manager.h"
#include "support/script_values.h"

namespace {

// Drives the buffer table through its id-based calls and checks which id, size or error comes
// back. An id indexes one table shared by the whole process, so the fixture empties it before and
// after each test; that is what lets the tests write ids as literals counted from 0. Buffers made
// inside a test are mostly left for that final sweep. Creation picks an id, lookup turns it into a
// buffer pointer or null, and freeing opens the slot for the next creation.
struct BufferTableTest : testing::Test {
    void SetUp() override { Buffer_FreeAll(); }
    void TearDown() override { Buffer_FreeAll(); }
};

TEST_F(BufferTableTest, IdsAreReusedLowestFirstAndTheTableDoubles)
{
    EXPECT_EQ(Buffer_GetTableSize(), 0);
    EXPECT_EQ(Buffer_New(4, BUFFER_FIXED, 1), 0);
    // The table holds no slots until the first buffer is made, which brings in the first 32 at
    // once.
    EXPECT_EQ(Buffer_GetTableSize(), 32);
    Buffer_Free(0);
    EXPECT_EQ(Buffer_Get(0), nullptr);
    EXPECT_EQ(Buffer_New(4, BUFFER_FIXED, 1), 0) << "the freed id comes back";
    // Id 0 is live already, so ids 1 to 31 fill the first 32 slots exactly and must not trigger
    // growth.
    for (int32_t id = 1; id < 32; id++)
        ASSERT_EQ(Buffer_New(1, BUFFER_GROW, 1), id);
    EXPECT_EQ(Buffer_GetTableSize(), 32);
    EXPECT_EQ(Buffer_New(1, BUFFER_WRAP, 1), 32);
    EXPECT_EQ(Buffer_GetTableSize(), 64) << "the 33rd live buffer";
    // Ids 33 to 63 fill the second half of the 64 slots; id 64 is the 65th live buffer and forces
    // the step to 128.
    for (int32_t id = 33; id < 65; id++)
        ASSERT_EQ(Buffer_New(1, BUFFER_GROW, 1), id);
    EXPECT_EQ(Buffer_GetTableSize(), 128);
    EXPECT_EQ(Buffer_CountLive(), 65);
    // The higher id is freed first, so handing back either the oldest or the most recently freed
    // id could not give both answers below; freeing 40 then 7 must yield 7, then 40.
    Buffer_Free(40);
    Buffer_Free(7);
    EXPECT_EQ(Buffer_New(1, BUFFER_FAST, 1), 7);
    EXPECT_EQ(Buffer_Get(7)->m_type, BUFFER_FAST);
    EXPECT_EQ(Buffer_New(1, BUFFER_GROW, 1), 40);
    EXPECT_EQ(Buffer_Get(-1), nullptr);
    // With 128 slots the last index is 127, so this is the first one past the end.
    EXPECT_EQ(Buffer_Get(128), nullptr);
    Buffer_Free(12345); // outside the table: nothing
}

// A fast buffer is the byte-only kind; every other kind is a standard buffer.
TEST_F(BufferTableTest, EachKindGetsItsClass)
{
    const struct {
        int32_t kind;
        bool fast;
    } cases[] = {{BUFFER_FIXED, false}, {BUFFER_GROW, false}, {BUFFER_WRAP, false}, {BUFFER_FAST, true},
        {BUFFER_VBUFFER, false}};
    for (const auto& c : cases) {
        IBuffer* buffer = Buffer_Get(Buffer_New(8, c.kind, 1));
        ASSERT_NE(buffer, nullptr) << c.kind;
        EXPECT_EQ(dynamic_cast<Buffer_Fast*>(buffer) != nullptr, c.fast) << c.kind;
        EXPECT_EQ(dynamic_cast<Buffer_Standard*>(buffer) != nullptr, !c.fast) << c.kind;
    }
    // This call hands back a pointer instead of an id, so the test releases it with
    // Buffer_Destroy.
    IBuffer* loaded = Buffer_MakeEmpty();
    EXPECT_NE(dynamic_cast<Buffer_Standard*>(loaded), nullptr) << "the target of a load";
    Buffer_Destroy(loaded);
}

TEST_F(BufferTableTest, AReservedSlotReadsAsEmpty)
{
    // Reserving takes the lowest id without putting a buffer there: the slot looks empty to
    // lookups and to the live count, yet the next creation must skip it. Freeing the id gives up
    // the reservation.
    int32_t id = Buffer_ReserveIndex();
    EXPECT_EQ(id, 0);
    EXPECT_EQ(Buffer_Get(id), nullptr);
    EXPECT_EQ(Buffer_CountLive(), 0);
    EXPECT_EQ(Buffer_New(2, BUFFER_FIXED, 1), 1) << "a reserved slot is taken";
    Buffer_Free(id);
    EXPECT_EQ(Buffer_New(2, BUFFER_FIXED, 1), 0);
}

TEST_F(BufferTableTest, ThreadsReserveWhileTheMainThreadLooksUp)
{
    // Made first in an empty table, this takes id 0, which leaves 1 to 800 for the threads.
    int32_t mine = Buffer_New(8, BUFFER_FIXED, 1);
    IBuffer* expected = Buffer_Get(mine);
    constexpr int THREADS = 4;
    constexpr int EACH = 200;
    std::atomic<bool> stop{false};
    std::atomic<bool> watching{false};
    std::vector<std::vector<int32_t>> made(THREADS);
    std::vector<std::thread> threads;
    // The reservations start only once the watcher looks, so the two always overlap however the
    // threads are scheduled.
    for (int t = 0; t < THREADS; t++)
        threads.emplace_back([&, t] {
            while (!watching.load())
                std::this_thread::yield();
            for (int i = 0; i < EACH; i++)
                made[t].push_back(Buffer_New(16, BUFFER_GROW, 1));
        });
    // Growth must never move a slot from under a lookup, and a reservation is never seen half made.
    int64_t lookups = 0;
    std::thread watcher([&] {
        while (!stop.load()) {
            EXPECT_EQ(Buffer_Get(mine), expected);
            for (int32_t id = 0; id < Buffer_GetTableSize(); id++) {
                // A slot may be empty at this moment, but a visible buffer must already have its
                // size: 8 for the first one, 16 for those of the threads.
                if (IBuffer* b = Buffer_Get(id)) {
                    EXPECT_GE(b->m_size, 8);
                }
            }
            // A plain integer is enough because only the watcher writes it and the main thread
            // reads it after the join.
            lookups++;
            // Set after a full pass, so at least one lookup round is complete before a thread
            // makes its first buffer.
            watching = true;
        }
    });
    for (std::thread& t : threads)
        t.join();
    // The watcher is stopped only after the makers are joined, so it keeps looking through every
    // growth step.
    stop = true;
    watcher.join();
    EXPECT_GT(lookups, 0);

    // Indexed directly by id: 4 * 200 ids from 1 to 800 need 801 entries, with entry 0 unused.
    std::vector<bool> seen(THREADS * EACH + 1, false);
    for (const auto& ids : made)
        for (int32_t id : ids) {
            // These are fatal checks because an id out of range would index past the end of
            // `seen`.
            ASSERT_GT(id, 0);
            ASSERT_LE(id, THREADS * EACH);
            EXPECT_FALSE(seen[id]) << "id " << id << " given twice";
            seen[id] = true;
            EXPECT_NE(Buffer_Get(id), nullptr);
        }
    EXPECT_EQ(Buffer_CountLive(), THREADS * EACH + 1);
    // 801 live buffers do not fit in 512 slots, so doubling from 32 stops at 1024.
    EXPECT_EQ(Buffer_GetTableSize(), 1024);
}

TEST_F(BufferTableTest, BuffersOverGivenBytes)
{
    // Passing true below gives the block to the buffer, so it comes from the memory manager and
    // the test never frees it.
    auto* bytes = static_cast<uint8_t*>(MemoryManager::Alloc(5, __FILE__, __LINE__, false));
    std::memcpy(bytes, "hello", 5);
    int32_t id = Buffer_CreateFromData(bytes, 5, true, BUFFER_WRAP, 8);
    IBuffer* b = Buffer_Get(id);
    ASSERT_NE(b, nullptr);
    EXPECT_EQ(b->m_data, bytes) << "in place";
    EXPECT_EQ(b->m_size, 5);
    EXPECT_EQ(b->m_usedSize, 5);
    EXPECT_EQ(b->m_position, 0);
    EXPECT_EQ(b->m_alignment, 8);
    EXPECT_EQ(b->m_type, BUFFER_WRAP);

    auto* copied = static_cast<uint8_t*>(MemoryManager::Alloc(3, __FILE__, __LINE__, false));
    std::memcpy(copied, "abc", 3);
    int32_t fast = Buffer_CreateFromData(copied, 3, true, BUFFER_FAST, 1);
    IBuffer* f = Buffer_Get(fast);
    ASSERT_NE(f, nullptr);
    // Here the contents are compared, not the pointer as for the wrap buffer above.
    EXPECT_EQ(std::string(reinterpret_cast<char*>(f->m_data), 3), "abc");
    EXPECT_EQ(f->m_position, 3) << "a fast buffer is left at its end";
    EXPECT_EQ(f->m_usedSize, 3);

    // A stack array must never reach the allocator's free, so it is passed with ownership false
    // and read again after the buffer is gone.
    uint8_t outside[2] = {1, 2};
    int32_t view = Buffer_CreateFromData(outside, 2, false, BUFFER_FIXED, 1);
    Buffer_Free(view); // not owned: the bytes stay the caller's
    EXPECT_EQ(outside[1], 2);
}

TEST_F(BufferTableTest, WritesByIdReportBadIds)
{
    int32_t id = Buffer_New(2, BUFFER_FIXED, 1);
    RValue v;
    v.real = 0x0201;
    v.flags = 0;
    v.kind = VALUE_REAL;
    // The two-byte value fills the whole fixed buffer, so even one more byte has no room.
    EXPECT_EQ(F_BufferWrite(id, BUFFER_U16, &v), BUFFER_OK);
    EXPECT_EQ(F_BufferWrite(id, BUFFER_U8, &v), BUFFER_NO_ROOM);
    EXPECT_EQ(Buffer_WriteArrayAt(id, "x", 1), BUFFER_NO_ROOM);
    // The only live id is 0, so id + 1 is 1. A bad id raises an error with the index in it, while
    // a full buffer is reported by return code.
    EXPECT_EQ(Raised([&] { F_BufferWrite(id + 1, BUFFER_U8, &v); }), "Illegal Buffer Index 1");
    EXPECT_EQ(Raised([&] { Buffer_WriteArrayAt(-3, "x", 1); }), "Illegal Buffer Index -3");
}

} // namespace
