// Byte ring buffer between one producer thread and one consumer thread.
#pragma once
#include <cstdint>

class Mutex;

// Holds at most capacity - 1 bytes: equal positions mean empty.
class RingBuffer {
public:
    RingBuffer() = default;
    ~RingBuffer();
    RingBuffer(const RingBuffer&) = delete;
    RingBuffer& operator=(const RingBuffer&) = delete;

    // Refuses capacities below 2 or beyond what the 32-bit positions reach, allocating nothing.
    bool Init(uint64_t capacity);
    int32_t Available();
    int32_t Space();
    int32_t Write(const void* source, int32_t length);
    int32_t Read(void* destination, int32_t length);

    Mutex* lock = nullptr;
    uint8_t* data = nullptr;
    uint64_t capacity = 0;
    int32_t readPos = 0;
    int32_t writePos = 0;
};
