// Ring buffer: capacity, wrap-around, empty reads, refused capacities and two threads.
#include "core/memory_manager.h"
#include "core/thread.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <thread>
#include <vector>

TEST(RingBuffer, HoldsOneByteLessThanItsCapacity)
{
    RingBuffer ring;
    ASSERT_TRUE(ring.Init(8));
    const uint8_t bytes[10] = {1, 2, 3, 4, 5, 6, 7, 8, 9, 10};
    // One byte stays unused so that equal positions can only mean empty. A ring of 8 therefore
    // holds 7.
    EXPECT_EQ(ring.Space(), 7);
    // A write larger than the free space is cut short, not refused. The caller has to look at the
    // returned count.
    EXPECT_EQ(ring.Write(bytes, 10), 7);
    EXPECT_EQ(ring.Available(), 7);
    EXPECT_EQ(ring.Space(), 0);
    EXPECT_EQ(ring.Write(bytes, 1), 0);
    uint8_t out[10] = {};
    EXPECT_EQ(ring.Read(out, 10), 7);
    for (int i = 0; i < 7; i++)
        EXPECT_EQ(out[i], i + 1);
}

TEST(RingBuffer, WrappedWriteReadsBackInOrder)
{
    RingBuffer ring;
    ASSERT_TRUE(ring.Init(8));
    uint8_t scratch[8];
    const uint8_t head[5] = {9, 9, 9, 9, 9};
    // Writing and reading 5 bytes leaves the ring empty with both positions at 5, so the next
    // write has to cross the end.
    ASSERT_EQ(ring.Write(head, 5), 5);
    ASSERT_EQ(ring.Read(scratch, 5), 5);
    const uint8_t bytes[6] = {10, 11, 12, 13, 14, 15};
    ASSERT_EQ(ring.Write(bytes, 6), 6);   // 3 bytes to the end, 3 from the start
    EXPECT_EQ(ring.writePos, 3);
    uint8_t out[6] = {};
    ASSERT_EQ(ring.Read(out, 4), 4);
    // Asks for 6 with only 2 left, and gets a short read. The read before it crossed the end
    // itself, taking positions 5, 6, 7 and 0.
    ASSERT_EQ(ring.Read(out + 4, 6), 2);
    for (int i = 0; i < 6; i++)
        EXPECT_EQ(out[i], bytes[i]) << i;
    EXPECT_EQ(ring.readPos, ring.writePos);
}

TEST(RingBuffer, ReadingEmptyMovesNothing)
{
    RingBuffer ring;
    ASSERT_TRUE(ring.Init(16));
    const uint8_t bytes[3] = {1, 2, 3};
    uint8_t out[4] = {};
    ring.Write(bytes, 3);
    ring.Read(out, 3);
    int32_t read = ring.readPos, write = ring.writePos;
    // A marker that shows whether an empty read touches the output buffer.
    out[0] = 0xEE;
    EXPECT_EQ(ring.Read(out, 4), 0);
    EXPECT_EQ(out[0], 0xEE);
    EXPECT_EQ(ring.readPos, read);
    EXPECT_EQ(ring.writePos, write);
    EXPECT_EQ(ring.Write(bytes, 0), 0);
    EXPECT_EQ(ring.Write(bytes, -4), 0);
}

TEST(RingBuffer, InitRefusesCapacitiesThePositionsCannotServe)
{
    MemoryManager::Init();
    // Capacities 0 and 1 leave no room for a byte beside the unused one. The other two are beyond
    // the int32_t positions, and 1 << 40 would become 0 if it were cut to 32 bits before the
    // check.
    for (uint64_t capacity : {uint64_t(0), uint64_t(1), uint64_t(0x80000000u), uint64_t(1) << 40}) {
        RingBuffer ring;
        MemoryStats before = MemoryManager::GetStats();
        EXPECT_FALSE(ring.Init(capacity)) << capacity;
        EXPECT_EQ(ring.data, nullptr);
        EXPECT_EQ(ring.lock, nullptr);
        EXPECT_EQ(MemoryManager::GetStats().bytesInUse, before.bytesInUse);
        // After a refused Init the ring has neither buffer nor lock, yet Read and Write must still
        // return 0 instead of using them.
        uint8_t out[4];
        EXPECT_EQ(ring.Read(out, 4), 0);
        EXPECT_EQ(ring.Write(out, 4), 0);
    }
    RingBuffer smallest;
    ASSERT_TRUE(smallest.Init(2));
    const uint8_t byte = 7;
    EXPECT_EQ(smallest.Write(&byte, 1), 1);
    EXPECT_EQ(smallest.Write(&byte, 1), 0);
}

TEST(RingBuffer, ProducerAndConsumerPassAMegabyteIntact)
{
    // The ring is much smaller than the 1048576 bytes sent, so the data wraps about 16 times.
    // Neither chunk size divides 64000, which makes the wraps fall at varying places inside a
    // chunk.
    RingBuffer ring;
    ASSERT_TRUE(ring.Init(64000));
    const int total = 1 << 20;
    std::thread producer([&] {
        uint8_t chunk[3001];
        int sent = 0;
        while (sent < total) {
            int n = std::min<int>(static_cast<int>(sizeof chunk), total - sent);
            // Each byte depends on its offset in the whole stream. The term i * 31 alone repeats
            // after 256 bytes; adding the offset shifted by 8 changes the pattern from block to
            // block, so a lost or repeated block of 256 shows up.
            for (int i = 0; i < n; i++)
                chunk[i] = static_cast<uint8_t>((sent + i) * 31 + ((sent + i) >> 8));
            int done = 0;
            // Write may take only part of the chunk when the ring is nearly full, so the rest is
            // offered again from done.
            while (done < n) {
                done += ring.Write(chunk + done, n - done);
                if (done < n)
                    std::this_thread::yield();
            }
            sent += n;
        }
    });
    std::vector<uint8_t> got;
    got.reserve(total);
    uint8_t chunk[1777];
    while (static_cast<int>(got.size()) < total) {
        int n = ring.Read(chunk, sizeof chunk);
        got.insert(got.end(), chunk, chunk + n);
        if (n == 0)
            std::this_thread::yield();
    }
    producer.join();
    // Mismatches are counted and reported once, since one lost byte could otherwise print a
    // failure for nearly every byte after it.
    int bad = 0;
    for (int i = 0; i < total; i++)
        bad += got[i] != static_cast<uint8_t>(i * 31 + (i >> 8));
    EXPECT_EQ(bad, 0);
    EXPECT_EQ(ring.Available(), 0);
}
