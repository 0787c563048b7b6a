// The collector thread: its loop and pacing, the thread-side free of one object, and the merge.
#include "core/gc_thread.h"

#include <cstdlib>
#include <sched.h>
#include <unistd.h>

#include "core/array.h"
#include "core/console.h"
#include "core/gc_collect.h"
#include "core/gc_deferred.h"
#include "core/memory_manager.h"
#include "core/object_base.h"
#include "core/property_map.h"
#include "core/rvalue.h"
#include "core/string_record.h"
#include "core/thread.h"

// Frees dead objects away from the main thread and brings the results back. The sweep fills the
// pending list, GC_HandOver publishes it by raising the request counter, and the worker loop frees
// the batch and raises the completed counter. Freed objects wait in per-kind chains, and releases
// the worker must not do itself wait in the deferred record, until GC_MergeThreadResults applies
// both on the main thread. Chains, record and list have no lock: the two counters alone pass them
// between the threads, so the merge must follow a wait for the thread to be idle.
GCThreadState g_GCThread = {{nullptr, 0, 0}, {0}, {0}, {0}, {0}, {GC_THREAD_DEFAULT_FRAME_RATE}, nullptr};

// Objects freed on the thread, per kind, linked through their pool link; moved to the pools at the merge.
struct GCThreadChain {
    ZyObjectBase* head;
    ZyObjectBase* tail;
};
static GCThreadChain s_threadChains[OBJECT_KIND_COUNT];

void GC_PublishFrameRate(double fps)
{
    g_GCThread.frameRate.store(fps, std::memory_order_relaxed);
}

// The time for one iteration in µs: a whole frame when idle, otherwise the time since the last
// start, but no more than a frame, and at most 40000. At 60 fps an idle iteration gets 1000000 /
// 60 = 16666; at 10 fps the frame of 100000 is cut to 40000. Rates below 2 count as 1, which also
// keeps the divisor from being zero.
int64_t GCThread_Interval(double fps, bool idle, int64_t sinceLastStart)
{
    int64_t whole = fps < 2.0 ? 1 : int64_t(fps);
    int64_t frame = 1000000 / whole;
    int64_t interval = idle ? frame : sinceLastStart;
    if (interval > frame)
        interval = frame;
    if (interval > GC_THREAD_MAX_INTERVAL)
        interval = GC_THREAD_MAX_INTERVAL;
    return interval;
}

// Sleep shrinks at once and grows slowly. With 10000 µs remaining, a last sleep of 9000 drops to
// 7000, while one of 5000 grows by 2% of the gap to 5100. A deadline already past makes the result
// negative, which becomes 0.
int64_t GCThread_NextSleep(int64_t sleep, int64_t remaining)
{
    if (double(sleep) > 0.7 * double(remaining))
        sleep = int64_t(0.7 * double(remaining));
    else
        sleep += int64_t(double(remaining - sleep) * 0.02);
    return sleep < 0 ? 0 : sleep;
}

static bool Kind_UsesThreadChain(int32_t kind)
{
    return kind == OBJECT_KIND_STRUCT || kind == OBJECT_KIND_TWO_SLOT || kind == OBJECT_KIND_SCRIPTREF
           || kind == OBJECT_KIND_ACCESSOR;
}

void ZyObjectBase::ThreadFreeObject(ZyObjectBase* object, bool keepSmallMap, GCDeferredRelease* record)
{
    int32_t kind = object->m_objectKind;
    if (!Kind_UsesThreadChain(kind)) {
        object->ThreadFree(keepSmallMap, record);
        return;
    }
    object->ThreadFree(keepSmallMap, record);
    // A recycled object must not show its former life.
    object->m_className = nullptr;
    object->m_prototype = nullptr;
    object->m_flags = OBJECT_FLAG_EXTENSIBLE;
    // The object goes on a private chain and not into its pool, which the merge changes on the
    // main thread. The first object chained stays the tail, so the merge can join the whole chain
    // without walking it.
    GCThreadChain& chain = s_threadChains[kind];
    object->m_poolNext = chain.head;
    object->m_secondLink = nullptr;
    if (!chain.tail)
        chain.tail = object;
    chain.head = object;
}

static void GCThread_FreeBatch()
{
    int32_t count = g_GCThread.batchSize.load(std::memory_order_relaxed);
    ZyObjectBase** objects = g_GCThread.pendingFree.objects;
    for (int32_t i = 0; i < count; i++)
        ZyObjectBase::ThreadFreeObject(objects[i], false, &g_GCDeferredRelease);
}

static void* GCThread_Main(Thread* thread)
{
    bool first = true;
    bool sleepStarted = false;
    int64_t previousStart = 0;
    int64_t sleep = 0;
    while (!Thread::StopRequested(thread)) {
        int64_t now = Clock_Time();
        int32_t requests = g_GCThread.requests.load(std::memory_order_acquire);
        int32_t completed = g_GCThread.completed.load(std::memory_order_relaxed);
        bool work = completed < requests;
        int64_t deadline = now;
        // The first pass has no previous start to measure from, so it neither sleeps nor records a
        // batch time.
        if (!first)
            deadline = now + GCThread_Interval(g_GCThread.frameRate.load(std::memory_order_relaxed), !work,
                                               now - previousStart);
        if (work) {
            GCThread_FreeBatch();
            if (!first)
                g_GCThread.batchTime.store(int32_t(Clock_Time() - now), std::memory_order_relaxed);
            // The release store comes after the whole batch, so a main thread that sees the new
            // count also sees the chains and the deferred record.
            g_GCThread.completed.store(completed + 1, std::memory_order_release);
        }
        if (!first) {
            sleep = sleepStarted ? GCThread_NextSleep(sleep, deadline - Clock_Time()) : 0;
            sleepStarted = true;
            Clock_Sleep(sleep, false);
        }
        previousStart = now;
        first = false;
    }
    return nullptr;
}

// The process that started the thread: a forked copy has no such thread and must not wait for it.
static pid_t s_threadProcess;

static void GCThread_AtExit()
{
    Thread* thread = g_GCThread.thread;
    if (!thread || getpid() != s_threadProcess)
        return;
    // The outstanding batch is finished and merged before the stop request, since the loop checks
    // for a stop before it looks for work. The thread object and its lock are deleted only after
    // the join, as the loop uses them until it returns.
    GC_WaitForThread();
    GC_MergeThreadResults();
    Thread::RequestStop(thread);
    Thread::Join(thread);
    delete thread->stopLock;
    delete thread;
    g_GCThread.thread = nullptr;
}

void GC_StartThread()
{
    if (g_GCThread.thread)
        return;
    Thread* thread = new Thread();
    thread->stopLock = new Mutex("TermMutex");
    if (!Thread::Start(thread, GCThread_Main, nullptr, "GC Thread", false)) {
        g_pLogConsole->Output("Unable to start the GC Thread (error %d): the collector frees on the main thread\n",
                              thread->error);
        delete thread->stopLock;
        delete thread;
        // With free mode off, the sweep destroys dead objects itself and no longer queues them.
        GC_SetFreeMode(false);
        return;
    }
    g_GCThread.thread = thread;
    s_threadProcess = getpid();
    static bool s_exitHookRegistered = false;
    // The flag stays false if the registration fails, so a later start tries again; once it is
    // true, a restart does not add a second hook.
    if (!s_exitHookRegistered)
        s_exitHookRegistered = std::atexit(GCThread_AtExit) == 0;
}

bool GC_ThreadStarted()
{
    return g_GCThread.thread != nullptr;
}

void GC_AddPendingFree(ZyObjectBase* object)
{
    GCObjectList_Append(&g_GCThread.pendingFree, object);
}

void GC_HandOver()
{
    if (g_GCThread.pendingFree.count == 0)
        return;
    // The batch size must be stored before the counter is raised: the worker reads it only after
    // an acquire load has shown it the new request.
    g_GCThread.batchSize.store(g_GCThread.pendingFree.count, std::memory_order_relaxed);
    int32_t requests = g_GCThread.requests.load(std::memory_order_relaxed) + 1;
    g_GCThread.requests.store(requests, std::memory_order_release);
    // Free mode with no thread running (never started, or collecting before the game data starts it):
    // the batch is freed here, so nothing waits on a thread that is not there.
    if (!g_GCThread.thread) {
        GCThread_FreeBatch();
        g_GCThread.completed.store(requests, std::memory_order_release);
    }
}

void GC_WaitForThread()
{
    while (!GC_ThreadIdle())
        sched_yield();
}

static void Merge_ReleaseValue(RValue* value)
{
    switch (RValue_Kind(value)) {
    case VALUE_STRING:
        if (value->str)
            RefString_Release(value->str);
        break;
    case VALUE_ARRAY:
        if (value->arr)
            RefDynamicArrayOfRValue::DecRef(value->arr);
        break;
    case VALUE_PTR:
        if ((value->flags & RVALUE_FLAG_OWNED) && value->ptr) {
            RValue_ReleaseOwnedPtr(value);
            break;
        }
        g_pLogConsole->Output("Invalid rval found in decref list\n");
        break;
    default:
        g_pLogConsole->Output("Invalid rval found in decref list\n");
        break;
    }
    // The cell is reset whatever its kind was, so it holds no stale reference when the merge
    // recycles it.
    value->v64 = 0;
    value->flags = 0;
    value->kind = VALUE_UNSET;
}

void GC_MergeThreadResults()
{
    for (int32_t kind = 0; kind < OBJECT_KIND_COUNT; kind++) {
        GCThreadChain& chain = s_threadChains[kind];
        if (!chain.head)
            continue;
        // The old pool is hung behind the chain's tail and the chain's head becomes the new pool
        // head.
        chain.tail->m_poolNext = g_ObjectPools[kind];
        g_ObjectPools[kind] = chain.head;
        chain = GCThreadChain{};
    }

    GCDeferredRelease& record = g_GCDeferredRelease;
    for (int32_t i = record.valueCount - 1; i >= 0; i--) {
        RValue* value = record.values[i];
        Merge_ReleaseValue(value);
        // The cell joins the recycled list only after its value is released, because the list
        // keeps its link in the cell's own first bytes.
        if (record.recycleMarks[i])
            GCDeferredRelease_AddCell(&record, value);
    }
    // Slot arrays were kept only for the values just released.
    for (int32_t i = 0; i < record.blockCount; i++)
        MemoryManager::Free(record.blocks[i]);
    // Arrays go last, since releasing the values above may still count down an array recorded
    // here.
    for (int32_t i = record.arrayCount - 1; i >= 0; i--) {
        if (record.arrays[i])
            delete record.arrays[i];
        else
            g_pLogConsole->Output("NULL array found in free list\n");
    }
    if (record.cellHead) {
        *reinterpret_cast<RValue**>(record.cellTail) = g_RecycledCells;
        g_RecycledCells = record.cellHead;
        record.cellHead = nullptr;
        record.cellTail = nullptr;
    }
    record.valueCount = 0;
    record.arrayCount = 0;
    record.blockCount = 0;
    // Emptying the list only now lets the next sweep fill it again; until the merge its entries
    // belong to the finished batch.
    g_GCThread.pendingFree.count = 0;
}
