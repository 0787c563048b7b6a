// Threads the runtime starts itself, named mutexes, the byte ring buffer between two threads, and
// the monotonic clock.
#pragma once
#include <pthread.h>
#include <atomic>
#include <cstdint>

// Threads the runtime starts itself, their stop flag, and millisecond sleep.

class Mutex;
struct Thread;

typedef void* (*ThreadFunction)(Thread* thread);
typedef int (*ThreadCreateFunction)(pthread_t*, const pthread_attr_t*, void* (*)(void*), void*);

// The owner creates the record empty, and creates and deletes its "TermMutex" stop lock.
// To stop: set `stop` under the stop lock, then Join. The flags are written with release and
// read with acquire ordering, so a loop that polls `stop` without the lock still sees it.
struct Thread {
    pthread_t handle{};
    int32_t error = 0;
    std::atomic<uint8_t> stop{0};
    std::atomic<uint8_t> running{0};
    uint8_t spare = 0;
    void* data = nullptr;
    ThreadFunction function = nullptr;
    Mutex* stopLock = nullptr;

    // The name and flag are accepted for the callers' sake and not used.
    static bool Start(Thread* thread, ThreadFunction function, void* data, const char* name, bool flag);
    static void Join(Thread* thread);
    static void RequestStop(Thread* thread);
    static bool StopRequested(const Thread* thread) { return thread->stop.load(std::memory_order_acquire) != 0; }
    static bool IsRunning(const Thread* thread) { return thread->running.load(std::memory_order_acquire) != 0; }

    // Test seam: the system thread creation; null restores pthread_create.
    static void SetCreateFunction(ThreadCreateFunction create);
};

// A record from the memory manager with its "TermMutex" stop lock, not started.
Thread* Thread_New();
// Stops and joins the thread when it was started, then frees its stop lock and the record.
void Thread_Delete(Thread* thread, bool started);

// Sleeps at least `milliseconds`, resuming after interrupting signals.
void Thread_Sleep(int milliseconds);

// Named recursive mutex over POSIX threads.

class Mutex {
public:
    explicit Mutex(const char* name);
    ~Mutex();
    Mutex(const Mutex&) = delete;
    Mutex& operator=(const Mutex&) = delete;

    void Init(const char* name);
    bool Lock();
    void Unlock();

private:
    void* m_unused;
    pthread_mutex_t m_mutex;
};

// Byte ring buffer between one producer thread and one consumer thread.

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

// The monotonic microsecond clock and microsecond sleeps.

// Microseconds of the monotonic system clock since start-up.
int64_t Clock_Time();
// Sleeps that long, capped at 3 seconds; precise sleeping spins for the last millisecond.
void Clock_Sleep(int64_t microseconds, bool precise);
