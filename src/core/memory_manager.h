// The allocator every runtime allocation goes through (pooled small blocks, guarded heap blocks,
// statistics), and the scratch area of builtin argument texts.
#pragma once
#include <cstddef>
#include <cstdint>

// The allocator every runtime allocation goes through: pooled small blocks, guarded heap blocks, statistics.

// Heap-block header words, from the start of the system allocation; the caller gets base + 32.
enum : uint32_t {
    MEMORY_HEADER_BYTES = 32,
    MEMORY_GUARD_1 = 0xDEADC0DEu,   // at base + 12
    MEMORY_GUARD_2 = 0xBAADB00Bu,   // at base + 16
    MEMORY_ALIGN_MARKER = 0x1234ABCDu,
};

struct MemoryStats {
    int64_t bytesInUse;     // the figure DumpMemory prints
    int64_t bytesTotal;     // moves with bytesInUse
    int32_t blockCount;     // live heap blocks
    uint32_t bytes32;       // 32-bit byte total, wraps
    int64_t requests;       // blocks handed out since start-up (Alloc, AllocAligned, ReAlloc of none)
};

typedef void (*MemoryFailureHook)(const char* message, int code);

class MemoryManager {
public:
    static void Init();
    static void* Alloc(size_t size, const char* file, int line, bool zero);
    static void* AllocAligned(size_t size, size_t alignment, const char* file, int line, bool zero);
    // The growth is always zeroed; `zero` is accepted for callers that pass it.
    static void* ReAlloc(void* p, size_t size, const char* file, int line, bool zero = false);
    static void* SetLength(void** pp, size_t size, const char* file, int line);
    static void Free(void* p);
    // The release of blocks code tables hand out (Code_Alloc): the same as Free.
    static void FreeBlock(void* p) { Free(p); }
    // Heap blocks and aligned addresses over them; false for pool blocks, which carry no header.
    static bool IsValidBlock(void* p);

    static void DumpMemory();
    static MemoryStats GetStats();
    static uint64_t GetPoolBytes();
    // The hook a failed request calls (after the total is dumped); it must not return to a caller that
    // cannot go on. Until one is set, EndProcess is in place, so a failure before start-up installs its
    // own (a static initialiser, the command line) still ends the process cleanly. Null makes failed
    // requests return null quietly (unit tests of failure paths).
    static void SetFailureHook(MemoryFailureHook hook);
    // Prints the failure message to the log console and ends the process with `code`, at once.
    [[noreturn]] static void EndProcess(const char* message, int code);
    // The failure message for a request of `size` bytes, then EndProcess(…, 1): for a caller that
    // cannot go on after its hook returned.
    [[noreturn]] static void EndProcessForSize(size_t size);

    // Element from the size-class pools, or null for sizes they do not serve; allocator lock held.
    static void* PoolAlloc(size_t size, bool zero);
    // A pool element, else a heap block (not zeroed); null when the heap has none. Allocator lock held.
    static void* RawAlloc(size_t size, bool zero);

    // Called as the main loop starts.
    static void Checkpoint() {}
    static void NotePoolPage(size_t pageBytes, size_t elementSize) { (void)pageBytes; (void)elementSize; }

#if VANTREL_CHECKED_HEAP
    // Test seams of checked builds (besides VANTREL_FAIL_ALLOCATION=n in the environment, which makes
    // the process's n-th request fail): the requests made so far by the process and by the calling
    // thread (what a measurement counts, blind to the audio and collector threads), and an observer
    // called at every request with its number, allocator lock held, whose true makes that request fail.
    static int64_t RequestCount();
    static int64_t ThreadRequestCount();
    typedef bool (*RequestObserver)(int64_t request);
    static void SetRequestObserver(RequestObserver observer);
#endif

    // Test seam: the system heap behind heap blocks; nulls restore malloc and free.
    static void SetSystemHeap(void* (*systemAlloc)(size_t), void (*systemFree)(void*));

    static void Lock();
    static void Unlock();
};

// The failure hook of the running game: the message becomes a script runtime error.
void MemoryManager_ReportFailure(const char* message, int code);

// Bytes held ready in the property-cell pool (core/size_class_pools.h).
uint64_t SlotPool_FreeBytes();

inline void Debug_BeginScope(const char* name) { (void)name; }
inline void Debug_EndScope() {}

// The scratch area: texts made for builtin arguments, valid until the next ZyScratch_Reset.

// n bytes that stay where they are until the next reset, however the area grows meanwhile.
char* ZyScratch_Alloc(size_t n);
// Makes every handed-out text free for reuse; the interpreter and the frame step call it.
void ZyScratch_Reset();
// Gives the area's memory back, for tests; the running game keeps it to the end of the process.
void ZyScratch_Free();
