// Threads the runtime starts itself, their stop flag, and millisecond sleep.
#pragma once
#include <pthread.h>

#include <atomic>
#include <cstdint>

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
