// Byte ring buffer between one producer thread and one consumer thread.
#include "core/thread.h"

#include <cstring>
#include <new>

#include "core/memory_manager.h"

// Carries bytes through a fixed block that Init allocates, with a mutex guarding the two
// positions. Write asks Space how much fits and Read asks Available how much waits; each then
// copies in at most two pieces and advances its own position. Init and the destructor take no
// lock, so neither may overlap another call.
static void RingBuffer_Release(RingBuffer* ring)
{
    MemoryManager::Free(ring->data);
    if (ring->lock != nullptr) {
        ring->lock->~Mutex();
        MemoryManager::Free(ring->lock);
    }
    ring->data = nullptr;
    ring->lock = nullptr;
    ring->capacity = 0;
}

RingBuffer::~RingBuffer()
{
    RingBuffer_Release(this);
}

bool RingBuffer::Init(uint64_t size)
{
    if (size < 2 || size > 0x7FFFFFFFu)
        return false;
    RingBuffer_Release(this);
    data = static_cast<uint8_t*>(MemoryManager::Alloc(size, "RingBuffer", 10, true));
    void* lockMemory = MemoryManager::Alloc(sizeof(Mutex), __FILE__, __LINE__, false);
    if (data == nullptr || lockMemory == nullptr) {
        // No mutex has been constructed in this block yet, so it is freed raw, and the release
        // below finds a null lock.
        MemoryManager::Free(lockMemory);
        RingBuffer_Release(this);
        return false;
    }
    lock = new (lockMemory) Mutex("ZyRingBufferMutex");
    capacity = size;
    readPos = 0;
    writePos = 0;
    return true;
}

int32_t RingBuffer::Available()
{
    if (lock == nullptr)
        return 0;
    lock->Lock();
    // Adding capacity first keeps the unsigned difference from wrapping below zero: capacity 8,
    // readPos 6, writePos 2 gives 4.
    int32_t n = static_cast<int32_t>((capacity + writePos - readPos) % capacity);
    lock->Unlock();
    return n;
}

int32_t RingBuffer::Space()
{
    if (lock == nullptr)
        return 0;
    lock->Lock();
    // One byte stays unused so a full ring differs from an empty one: capacity 8 offers 7 when
    // empty.
    int32_t n = static_cast<int32_t>((capacity + readPos - writePos - 1) % capacity);
    lock->Unlock();
    return n;
}

// The amount is measured in one locked section and copied in a second: with one writer and
// one reader the other side can only enlarge what was measured.
int32_t RingBuffer::Write(const void* source, int32_t length)
{
    int32_t n = Space();
    if (length < n)
        n = length;
    // Also covers a ring without a lock, for which Space gives 0, so the lock below is not null.
    if (n <= 0)
        return 0;
    lock->Lock();
    const uint8_t* from = static_cast<const uint8_t*>(source);
    int32_t first = static_cast<int32_t>(capacity - writePos);
    if (first > n)
        first = n;
    // With capacity 8, writePos 6 and n 5, two bytes go to the end, three to the start, and
    // writePos becomes 3.
    std::memcpy(data + writePos, from, first);
    std::memcpy(data, from + first, n - first);
    writePos = static_cast<int32_t>((uint64_t(writePos) + n) % capacity);
    lock->Unlock();
    return n;
}

int32_t RingBuffer::Read(void* destination, int32_t length)
{
    int32_t n = Available();
    if (length < n)
        n = length;
    if (n <= 0)
        return 0;
    lock->Lock();
    uint8_t* to = static_cast<uint8_t*>(destination);
    int32_t first = static_cast<int32_t>(capacity - readPos);
    if (first > n)
        first = n;
    std::memcpy(to, data + readPos, first);
    std::memcpy(to + first, data, n - first);
    readPos = static_cast<int32_t>((uint64_t(readPos) + n) % capacity);
    lock->Unlock();
    return n;
}
