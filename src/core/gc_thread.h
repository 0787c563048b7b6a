// The collector thread "GC Thread": hand-over of dead objects, its pacing, and the main thread's merge.
#pragma once
#include <atomic>
#include <cstdint>

#include "core/gc.h"
#include "core/gc_mark.h"

struct Thread;

// Each counter is written by one side only: requests and batch size by the main thread, completed by
// the thread. Raising a counter publishes every write made before it (release; read with acquire).
struct GCThreadState {
    GCObjectList pendingFree;          // filled by the sweep; untouched by the main thread while a batch is out
    std::atomic<int32_t> batchSize;
    std::atomic<int32_t> requests;
    std::atomic<int32_t> completed;
    std::atomic<int32_t> batchTime;    // µs of the thread's last batch; 0 after a sweep that found no dead
    std::atomic<double> frameRate;     // published by the main thread each tick
    Thread* thread;
};

extern GCThreadState g_GCThread;

constexpr double GC_THREAD_DEFAULT_FRAME_RATE = 30.0;
constexpr int64_t GC_THREAD_MAX_INTERVAL = 40000;


// The main thread's side of the hand-over.
void GC_AddPendingFree(ZyObjectBase* object);
// Hands the pending-free list to the thread when it holds anything.
void GC_HandOver();
inline bool GC_ThreadIdle()
{
    return g_GCThread.completed.load(std::memory_order_acquire)
           >= g_GCThread.requests.load(std::memory_order_relaxed);
}


// The pacing of the worker: the time it gives itself for one iteration, and its next sleep given the
// last sleep and the µs left until the iteration's deadline.
int64_t GCThread_Interval(double fps, bool idle, int64_t sinceLastStart);
int64_t GCThread_NextSleep(int64_t sleep, int64_t remaining);
