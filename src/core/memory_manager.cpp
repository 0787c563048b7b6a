// The allocator: pooled small blocks, guarded heap blocks, aligned blocks, resizing, statistics.
#include "core/memory_manager.h"

#include <malloc.h>
#include <sched.h>
#include <unistd.h>

#include <atomic>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <new>

#include "core/console.h"
#include "core/page_table.h"
#include "core/size_class_pools.h"
#if VANTREL_CHECKED_HEAP
#include "core/checked_blocks.h"
#endif

static MemoryStats g_memoryStats;
constinit static MemoryFailureHook g_memoryFailureHook = MemoryManager::EndProcess;
static void* (*g_systemAlloc)(size_t) = std::malloc;
static void (*g_systemFree)(void*) = std::free;

// The allocator lock: recursive, serialising every operation of every thread. A spin lock
// rather than the system mutex: an uncontended round trip costs one atomic exchange, which
// keeps a pooled alloc-and-free pair near glibc's cost. Constant-initialised, so it works
// from any static initialiser and is never destroyed.
struct AllocatorLock {
    std::atomic<uintptr_t> owner{0};
    uint32_t depth = 0;
};
constinit static AllocatorLock g_allocatorLock;
static thread_local char t_lockToken;   // its address names the thread

// Waits for the lock; the uncontended case never gets here.
[[gnu::noinline]] static void AllocatorLock_Wait(uintptr_t self)
{
    for (int spins = 0;; spins++) {
        uintptr_t expected = 0;
        if (g_allocatorLock.owner.load(std::memory_order_relaxed) == 0 &&
            g_allocatorLock.owner.compare_exchange_weak(expected, self, std::memory_order_acquire, std::memory_order_relaxed))
            break;
        if (spins < 64)
            __builtin_ia32_pause();
        else
            sched_yield();
    }
    g_allocatorLock.depth = 1;
}

static inline void AllocatorLock_Take()
{
    uintptr_t self = reinterpret_cast<uintptr_t>(&t_lockToken);
    uintptr_t expected = 0;
    if (g_allocatorLock.owner.compare_exchange_strong(expected, self, std::memory_order_acquire, std::memory_order_relaxed)) {
        g_allocatorLock.depth = 1;
        return;
    }
    if (expected == self) {
        g_allocatorLock.depth++;
        return;
    }
    AllocatorLock_Wait(self);
}

static inline void AllocatorLock_Give()
{
    if (--g_allocatorLock.depth == 0)
        g_allocatorLock.owner.store(0, std::memory_order_release);
}

void MemoryManager::Lock()
{
    AllocatorLock_Take();
}

void MemoryManager::Unlock()
{
    AllocatorLock_Give();
}

static void SetWord32(void* at, uint32_t w)
{
    std::memcpy(at, &w, 4);
}

static void Stats_Move(int64_t delta, int32_t blocks)
{
    g_memoryStats.bytesInUse += delta;
    g_memoryStats.bytesTotal += delta;
    g_memoryStats.blockCount += blocks;
    if (blocks > 0)
        g_memoryStats.requests += blocks;
    g_memoryStats.bytes32 += static_cast<uint32_t>(delta);
}

// The full size sits in bytes 24-31; the signed 32-bit field at byte 8 cannot hold 2 GiB or more.
static uint64_t Heap_Size(const void* p)
{
    uint64_t size;
    std::memcpy(&size, static_cast<const uint8_t*>(p) - 8, 8);
    return size;
}

static void* Heap_Make(size_t size, bool counted)
{
    if (size > SIZE_MAX - MEMORY_HEADER_BYTES)
        return nullptr;
    uint8_t* base = static_cast<uint8_t*>(g_systemAlloc(size + MEMORY_HEADER_BYTES));
    if (base == nullptr)
        return nullptr;
    uint64_t size64 = size;
    std::memset(base, 0, 8);
    SetWord32(base + 8, static_cast<uint32_t>(size));
    SetWord32(base + 12, MEMORY_GUARD_1);
    SetWord32(base + 16, MEMORY_GUARD_2);
    std::memcpy(base + 24, &size64, 8);
    if (counted)
        Stats_Move(static_cast<int64_t>(size), 1);
    return base + MEMORY_HEADER_BYTES;
}

// Clears the guards so a second release of the same block is not taken for a live one.
static void Heap_Release(void* p, bool counted)
{
    uint8_t* base = static_cast<uint8_t*>(p) - MEMORY_HEADER_BYTES;
    if (counted)
        Stats_Move(-static_cast<int64_t>(Heap_Size(p)), -1);
    SetWord32(base + 12, 0);
    SetWord32(base + 16, 0);
    g_systemFree(base);
}

static void Aligned_ClearMarker(void* p)
{
    SetWord32(static_cast<uint8_t*>(p) - 8, 0);
    SetWord32(static_cast<uint8_t*>(p) - 4, 0);
}

#if VANTREL_CHECKED_HEAP

// Test switch of checked builds: with VANTREL_FAIL_ALLOCATION=n in the environment, the n-th request
// of the process (counting from 1) fails as an exhausted heap would. Allocator lock held.
static int64_t s_requestCount;
static thread_local int64_t t_requestCount;
static int64_t s_requestsBeforeFailure = -1;  // -1: the environment is not read yet; 0: none to come

static MemoryManager::RequestObserver s_requestObserver;

static bool MemoryManager_InjectedFailure()
{
    s_requestCount++;
    t_requestCount++;
    if (s_requestObserver && s_requestObserver(s_requestCount))
        return true;
    if (s_requestsBeforeFailure < 0) {
        const char* text = std::getenv("VANTREL_FAIL_ALLOCATION");
        s_requestsBeforeFailure = text ? std::strtoll(text, nullptr, 10) : 0;
        if (s_requestsBeforeFailure < 0)
            s_requestsBeforeFailure = 0;
    }
    return s_requestsBeforeFailure > 0 && --s_requestsBeforeFailure == 0;
}

int64_t MemoryManager::RequestCount()
{
    Lock();
    int64_t count = s_requestCount;
    Unlock();
    return count;
}

int64_t MemoryManager::ThreadRequestCount()
{
    return t_requestCount;
}

void MemoryManager::SetRequestObserver(RequestObserver observer)
{
    Lock();
    s_requestObserver = observer;
    Unlock();
}

// Every block is its own system allocation, so the sanitizer sees each one; pool-class
// requests get their whole element size and stay out of the statistics, as pooled blocks do.
void* MemoryManager::RawAlloc(size_t size, bool zero)
{
    if (MemoryManager_InjectedFailure())
        return nullptr;
    uint32_t elem = SizeClass_PoolsEnabled() ? SizeClass_ElementSize(size) : 0;
    if (elem != 0) {
        void* p = Heap_Make(elem, false);
        if (p != nullptr) {
            g_SizeClassHandedOut++;
            if (zero)
                std::memset(p, 0, elem);
            CheckedBlocks_Add(p, CHECKED_POOL_CLASS, nullptr);
        }
        return p;
    }
    void* p = Heap_Make(size, true);
    if (p != nullptr)
        CheckedBlocks_Add(p, CHECKED_HEAP, nullptr);
    return p;
}

static bool MemoryManager_CurrentSize(const void* p, uint64_t* size)
{
    const void* target = nullptr;
    switch (CheckedBlocks_Find(p, &target)) {
    case CHECKED_HEAP:
    case CHECKED_POOL_CLASS:
        *size = Heap_Size(p);
        return true;
    case CHECKED_ALIGNED:
        *size = Heap_Size(target) - (static_cast<const uint8_t*>(p) - static_cast<const uint8_t*>(target));
        return true;
    case CHECKED_ELEMENT:
        return false;
    }
    if (uint8_t* page = PageTable_Find(p)) {
        *size = static_cast<uint64_t>(PageTable_Owner(page)->ElementSize());
        return true;
    }
    return false;
}

static void MemoryManager_ReleaseLocked(void* p)
{
    const void* target = nullptr;
    switch (CheckedBlocks_Find(p, &target)) {
    case CHECKED_HEAP:
    case CHECKED_POOL_CLASS: {
        bool counted = CheckedBlocks_Find(p, nullptr) == CHECKED_HEAP;
        CheckedBlocks_Remove(p);
        Heap_Release(p, counted);
        return;
    }
    case CHECKED_ALIGNED:
        CheckedBlocks_Remove(p);
        Aligned_ClearMarker(p);
        MemoryManager_ReleaseLocked(const_cast<void*>(target));
        return;
    case CHECKED_ELEMENT:
        static_cast<CBucketBase*>(const_cast<void*>(target))->Release(p);
        return;
    }
    if (uint8_t* page = PageTable_Find(p)) {
        PageTable_Owner(page)->Release(p);
        return;
    }
    g_systemFree(p);   // not ours: straight to the system heap
}

// Heap blocks and aligned addresses over them; pool-class blocks stand for pool elements, which carry no header.
static bool MemoryManager_IsValidLocked(void* p)
{
    const void* target = nullptr;
    switch (CheckedBlocks_Find(p, &target)) {
    case CHECKED_HEAP: return true;
    case CHECKED_ALIGNED: return CheckedBlocks_Find(target, nullptr) == CHECKED_HEAP;
    default: return false;
    }
}

static void MemoryManager_NoteAligned(void* aligned, void* block)
{
    CheckedBlocks_Add(aligned, CHECKED_ALIGNED, block);
}

#else

// Recognition by header words: reads the bytes in front of any pointer it is given.
static uint32_t Word32(const void* at)
{
    uint32_t w;
    std::memcpy(&w, at, 4);
    return w;
}

static bool Heap_IsBlock(const void* p)
{
    const uint8_t* q = static_cast<const uint8_t*>(p);
    return Word32(q - 20) == MEMORY_GUARD_1 && Word32(q - 16) == MEMORY_GUARD_2;
}

// Distance from the block under an aligned address, or 0 when `p` carries no marker.
static uint32_t Aligned_Distance(const void* p)
{
    const uint8_t* q = static_cast<const uint8_t*>(p);
    uint32_t distance = Word32(q - 4);
    if (!(distance & 0x80000000u) || Word32(q - 8) != MEMORY_ALIGN_MARKER)
        return 0;
    return distance & 0x7FFFFFFFu;
}

void* MemoryManager::RawAlloc(size_t size, bool zero)
{
    void* p = MemoryManager::PoolAlloc(size, zero);
    if (p == nullptr)
        return Heap_Make(size, true);
    g_SizeClassHandedOut++;
    return p;
}

static bool MemoryManager_CurrentSize(const void* p, uint64_t* size)
{
    if (uint8_t* page = PageTable_Find(p)) {
        *size = static_cast<uint64_t>(PageTable_Owner(page)->ElementSize());
        return true;
    }
    if (Heap_IsBlock(p)) {
        *size = Heap_Size(p);
        return true;
    }
    uint32_t distance = Aligned_Distance(p);
    const uint8_t* block = static_cast<const uint8_t*>(p) - distance;
    if (distance != 0 && Heap_IsBlock(block)) {
        *size = Heap_Size(block) - distance;
        return true;
    }
    return false;
}

static void MemoryManager_ReleaseLocked(void* p)
{
    if (uint8_t* page = PageTable_Find(p)) {
        PageTable_Owner(page)->Release(p);
        return;
    }
    if (Heap_IsBlock(p)) {
        Heap_Release(p, true);
        return;
    }
    uint32_t distance = Aligned_Distance(p);
    uint8_t* block = static_cast<uint8_t*>(p) - distance;
    if (distance != 0 && Heap_IsBlock(block)) {
        Aligned_ClearMarker(p);
        Heap_Release(block, true);
        return;
    }
    g_systemFree(p);   // not ours: straight to the system heap
}

// Pool blocks carry no header: only heap blocks and aligned addresses over them are recognised.
static bool MemoryManager_IsValidLocked(void* p)
{
    if (PageTable_Find(p))
        return false;
    if (Heap_IsBlock(p))
        return true;
    uint32_t distance = Aligned_Distance(p);
    return distance != 0 && Heap_IsBlock(static_cast<uint8_t*>(p) - distance);
}

static void MemoryManager_NoteAligned(void*, void*) {}

#endif

static void MemoryManager_FailureMessage(char* message, size_t capacity, size_t size)
{
    std::snprintf(message, capacity, "Memory allocation failed: Attempting to allocate %llu bytes\n",
        static_cast<unsigned long long>(size));
}

// Set on a thread while its hook runs: a request failing inside the hook (which builds an error value
// and a report) is not handed to the hook again, which could only fail the same way.
static thread_local bool t_inFailureHook;

struct FailureHookScope {
    FailureHookScope() { t_inFailureHook = true; }
    ~FailureHookScope() { t_inFailureHook = false; }
};

// Runs without the allocator lock: the hook raises a script error and may not return.
static void MemoryManager_CallFailureHook(size_t size)
{
    MemoryManager::Lock();
    MemoryFailureHook hook = g_memoryFailureHook;
    MemoryManager::Unlock();
    if (hook == nullptr)
        return;
    if (t_inFailureHook)
        MemoryManager::EndProcessForSize(size);
    MemoryManager::DumpMemory();
    char message[1024];
    MemoryManager_FailureMessage(message, sizeof message, size);
    FailureHookScope scope;
    hook(message, 1);
}

void MemoryManager::EndProcess(const char* message, int code)
{
    g_pLogConsole->Output("%s", message);
    std::fflush(stdout);
    std::fflush(stderr);
    // Not exit(): static destructors and half-made static state must not run after this.
    _exit(code);
}

void MemoryManager::EndProcessForSize(size_t size)
{
    char message[1024];
    MemoryManager_FailureMessage(message, sizeof message, size);
    EndProcess(message, 1);
}

void MemoryManager::Init()
{
    SizeClass_EnablePools();
    // Blocks of a megabyte or more (decoded texture pages, the GL driver's textures, sound banks) get
    // mappings of their own, which go back to the system when freed. The C library's sliding threshold
    // would instead move them into the heap after the first one is freed, where a decoded page freed
    // after its upload stays resident for the rest of the run.
    mallopt(M_MMAP_THRESHOLD, 1 << 20);
}

void* MemoryManager::Alloc(size_t size, const char* file, int line, bool zero)
{
    (void)file;
    (void)line;
    if (size == 0)
        return nullptr;
    AllocatorLock_Take();
    void* p = RawAlloc(size, zero);
    AllocatorLock_Give();
    if (p == nullptr) {
        MemoryManager_CallFailureHook(size);
        return nullptr;
    }
    if (zero)
        std::memset(p, 0, size);
    return p;
}

void* MemoryManager::AllocAligned(size_t size, size_t alignment, const char* file, int line, bool zero)
{
    (void)file;
    (void)line;
    if (size == 0)
        return nullptr;
    if (alignment == 0)
        alignment = 1;
    if (size > SIZE_MAX - (alignment - 1))
        return nullptr;
    Lock();
    uint8_t* block = static_cast<uint8_t*>(RawAlloc(size + alignment - 1, false));
    if (block == nullptr) {
        Unlock();
        return nullptr;
    }
    uintptr_t a = (reinterpret_cast<uintptr_t>(block) + alignment - 1) & ~uintptr_t(alignment - 1);
    uint8_t* aligned = reinterpret_cast<uint8_t*>(a);
    if (aligned != block) {
        SetWord32(aligned - 8, MEMORY_ALIGN_MARKER);
        SetWord32(aligned - 4, static_cast<uint32_t>(aligned - block) | 0x80000000u);
        MemoryManager_NoteAligned(aligned, block);
    }
    Unlock();
    if (zero)
        std::memset(aligned, 0, size);
    return aligned;
}

void* MemoryManager::ReAlloc(void* p, size_t size, const char* file, int line, bool zero)
{
    (void)zero;
    if (p == nullptr)
        return Alloc(size, file, line, true);
    Lock();
    uint64_t current = 0;
    if (!MemoryManager_CurrentSize(p, &current)) {
        Unlock();
        g_pLogConsole->Output("Why are we reallocing a block that we didn't alloc?!\n");
        std::fflush(stdout);
        std::abort();
    }
    // Never shrinks, trims or frees, also for size 0.
    if (current >= size) {
        Unlock();
        return p;
    }
    void* q = RawAlloc(size, true);
    Unlock();
    if (q == nullptr) {
        MemoryManager_CallFailureHook(size);
        return nullptr;
    }
    // Only the new tail needs zeroing: the copy overwrites the rest, and arrays grown a step at a time
    // would otherwise write their whole length twice on every step.
    std::memcpy(q, p, current);
    std::memset(static_cast<uint8_t*>(q) + current, 0, size - current);
    Free(p);
    return q;
}

// On failure the old block stays where it is, so the caller's pointer is left alone.
void* MemoryManager::SetLength(void** pp, size_t size, const char* file, int line)
{
    void* q = ReAlloc(*pp, size, file, line);
    if (q != nullptr)
        *pp = q;
    return q;
}

void MemoryManager::Free(void* p)
{
    if (p == nullptr)
        return;
    AllocatorLock_Take();
    MemoryManager_ReleaseLocked(p);
    AllocatorLock_Give();
}

bool MemoryManager::IsValidBlock(void* p)
{
    if (p == nullptr)
        return false;
    Lock();
    bool valid = MemoryManager_IsValidLocked(p);
    Unlock();
    return valid;
}

void MemoryManager::DumpMemory()
{
    Lock();
    long inUse = static_cast<long>(g_memoryStats.bytesInUse);
    Unlock();
    g_pLogConsole->Output("Total memory used = %ld(0x%08lx) bytes\n", inUse, static_cast<unsigned long>(inUse));
}

MemoryStats MemoryManager::GetStats()
{
    Lock();
    MemoryStats stats = g_memoryStats;
    Unlock();
    return stats;
}

void MemoryManager::SetFailureHook(MemoryFailureHook hook)
{
    Lock();
    g_memoryFailureHook = hook;
    Unlock();
}

void MemoryManager::SetSystemHeap(void* (*systemAlloc)(size_t), void (*systemFree)(void*))
{
    Lock();
    g_systemAlloc = systemAlloc != nullptr ? systemAlloc : std::malloc;
    g_systemFree = systemFree != nullptr ? systemFree : std::free;
    Unlock();
}
