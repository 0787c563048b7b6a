// The table of byte buffers: slots in segments that never move, so lookups need no lock while other
// threads reserve and grow.
#include "data/buffer.h"

#include <atomic>
#include <climits>
#include <new>

#include "core/memory_manager.h"
#include "core/thread.h"
#include "data/buffer_find.h"
#include "script/runtime_error.h"

// Segment 0 holds ids 0..31; segment k > 0 holds 32 << (k - 1) ids from 32 << (k - 1), so the table
// is 32, 64, 128, ... slots long and a slot's address never changes.
constexpr int32_t BUFFER_FIRST_SEGMENT = 32;
// Enough for every non-negative int32 id: the largest, 2147483647, falls in segment 26.
constexpr int BUFFER_SEGMENTS = 27;

// Growth fills in a further segment pointer and then raises length. A segment pointer may be
// followed only for ids below length, as later entries are still null.
struct BufferTable {
    IBuffer** segments[BUFFER_SEGMENTS];
    std::atomic<int32_t> length;
};

// Static storage starts zeroed, so the table begins with length 0 and the first reservation
// allocates segment 0.
static BufferTable s_table;
// What a reserved slot holds until its buffer is stored; never handed out.
static char s_reservedMark;
// The address of a private static byte can't equal that of a real buffer, so one pointer
// comparison tells a reserved slot from a filled one.
#define BUFFER_RESERVED reinterpret_cast<IBuffer*>(&s_reservedMark)

// Builds the mutex on first use inside static storage. It is never destroyed, so it stays usable
// during static destruction at exit.
static Mutex* Buffer_AllocMutex()
{
    alignas(Mutex) static unsigned char storage[sizeof(Mutex)];
    static Mutex* mutex = new (storage) Mutex("Buffer_Alloc");
    return mutex;
}

// Splits an id into its segment, returned, and its place there, put in index. The id must not be
// negative.
static int Buffer_SegmentOf(int32_t id, int32_t* index)
{
    if (id < BUFFER_FIRST_SEGMENT) {
        *index = id;
        return 0;
    }
    // The quotient's highest set bit picks the segment. For id 100, 100 / 32 is 3, whose highest
    // bit is bit 1, so k is 2; that segment starts at 64 and the index is 36.
    int k = 31 - __builtin_clz(uint32_t(id) / BUFFER_FIRST_SEGMENT) + 1;
    *index = id - (BUFFER_FIRST_SEGMENT << (k - 1));
    return k;
}

// The slot of an id inside the table.
static std::atomic_ref<IBuffer*> Buffer_Slot(int32_t id)
{
    int32_t index;
    int k = Buffer_SegmentOf(id, &index);
    // Pairs with the release store in Buffer_ReserveIndex: a thread that sees the pointer also
    // sees the segment's initial contents. The id must be below length, or the pointer is null.
    IBuffer** segment = std::atomic_ref<IBuffer**>(s_table.segments[k]).load(std::memory_order_acquire);
    return std::atomic_ref<IBuffer*>(segment[index]);
}

// Scans from 0 and reuses the first empty slot, so a freed id can come back for a different
// buffer. The mutex keeps two threads from choosing the same slot. Returns -1 when the table can't
// grow.
int32_t Buffer_ReserveIndex()
{
    Mutex* mutex = Buffer_AllocMutex();
    mutex->Lock();
    int32_t length = s_table.length.load(std::memory_order_relaxed);
    for (int32_t id = 0; id < length; id++) {
        std::atomic_ref<IBuffer*> slot = Buffer_Slot(id);
        if (slot.load(std::memory_order_relaxed) == nullptr) {
            slot.store(BUFFER_RESERVED, std::memory_order_release);
            mutex->Unlock();
            return id;
        }
    }
    // The new segment is as long as the whole table, which doubles it. At length 32, segment 1
    // gets 32 slots, the length becomes 64 and the returned id is 32.
    int32_t added = length == 0 ? BUFFER_FIRST_SEGMENT : length;
    int32_t index;
    int k = Buffer_SegmentOf(length, &index);
    // Doubling a length above INT32_MAX / 2 would overflow, so growth stops once the table holds
    // 1073741824 slots.
    bool fits = length <= INT32_MAX / 2 && k < BUFFER_SEGMENTS; // ids stay int32
    auto* segment = static_cast<IBuffer**>(
        fits ? MemoryManager::Alloc(sizeof(IBuffer*) * size_t(added), __FILE__, __LINE__, true) : nullptr);
    if (!segment) {
        mutex->Unlock();
        return -1;
    }
    // The old length is the first id of the new segment, so its index is 0. The slots after it
    // must read null for later scans to find them.
    segment[0] = BUFFER_RESERVED;
    std::atomic_ref<IBuffer**>(s_table.segments[k]).store(segment, std::memory_order_release);
    // The length goes up only after the segment pointer is stored; the other way round, a reader
    // without the lock could accept an id whose segment is still null.
    s_table.length.store(length + added, std::memory_order_release);
    mutex->Unlock();
    return length;
}

// Uses placement new on memory manager blocks, so the result must end through Buffer_Destroy and
// not through delete.
IBuffer* Buffer_Make(int32_t size, int32_t type, int32_t alignment)
{
    if (type < BUFFER_FIXED || type > BUFFER_VBUFFER)
        return nullptr;
    if (type == BUFFER_FAST)
        return new (MemoryManager::Alloc(sizeof(Buffer_Fast), __FILE__, __LINE__, false)) Buffer_Fast(size, alignment);
    return new (MemoryManager::Alloc(sizeof(Buffer_Standard), __FILE__, __LINE__, false))
        Buffer_Standard(size, type, alignment);
}

IBuffer* Buffer_MakeEmpty()
{
    return new (MemoryManager::Alloc(sizeof(Buffer_Standard), __FILE__, __LINE__, false)) Buffer_Standard();
}

void Buffer_Destroy(IBuffer* buffer)
{
    if (!buffer)
        return;
    // The destructor is called by hand and the block returned separately, mirroring the placement
    // new in Buffer_Make and Buffer_MakeEmpty.
    buffer->~IBuffer();
    MemoryManager::Free(buffer);
}

// Takes ownership in either case: when no slot can be had the buffer is destroyed, and the caller
// must not use its pointer after -1.
int32_t Buffer_Adopt(IBuffer* buffer)
{
    int32_t id = Buffer_ReserveIndex();
    if (id < 0) {
        Buffer_Destroy(buffer);
        return -1;
    }
    // The release store publishes a finished buffer: a thread that gets the pointer through
    // Buffer_Get also sees the fields written before it. Until then the slot holds the reserved
    // mark.
    Buffer_Slot(id).store(buffer, std::memory_order_release);
    return id;
}

int32_t Buffer_New(int32_t size, int32_t type, int32_t alignment)
{
    // Checked before anything is made, because Buffer_Make would give null and Buffer_Adopt would
    // then return an id whose slot is empty.
    if (type < BUFFER_FIXED || type > BUFFER_VBUFFER) {
        RaiseError("Unknown buffer type, should be one of buffer_fixed, buffer_grow, buffer_wrap, buffer_fast, buffer_vbuffer");
        return -1;
    }
    return Buffer_Adopt(Buffer_Make(size, type, alignment));
}

// The bytes must outlive the buffer when they are used in place and not owned. If the table can't
// take the buffer, it is destroyed and -1 comes back.
int32_t Buffer_CreateFromData(uint8_t* bytes, int32_t length, bool owns, int32_t type, int32_t alignment)
{
    IBuffer* buffer;
    if (type == BUFFER_FAST) {
        buffer = Buffer_Make(length, type, alignment);
        // The copy is complete once WriteArray returns, which is why owned bytes can be freed
        // right after it.
        buffer->WriteArray(BUFFER_U8, bytes, length);
        if (owns)
            MemoryManager::Free(bytes);
    } else {
        buffer = Buffer_MakeEmpty();
        buffer->InitWithMemory(bytes, length, type, alignment, owns);
    }
    buffer->m_usedSize = length;
    return Buffer_Adopt(buffer);
}

IBuffer* Buffer_Get(int32_t id)
{
    // The range test also turns away -1, the value a failed creation returns, and keeps
    // Buffer_Slot from following a null segment.
    if (id < 0 || id >= s_table.length.load(std::memory_order_acquire))
        return nullptr;
    IBuffer* buffer = Buffer_Slot(id).load(std::memory_order_acquire);
    return buffer == BUFFER_RESERVED ? nullptr : buffer;
}

// A linear search through the whole table; if two buffers share the same bytes, the one with the
// lowest id is returned. Only the exact start address matches, not one inside the block.
IBuffer* Buffer_FindByData(const void* data)
{
    // Without this test, a null address would match any buffer whose m_data is null.
    if (!data)
        return nullptr;
    int32_t length = s_table.length.load(std::memory_order_acquire);
    for (int32_t id = 0; id < length; id++) {
        IBuffer* buffer = Buffer_Get(id);
        if (buffer && buffer->m_data == data)
            return buffer;
    }
    return nullptr;
}

IBuffer* Buffer_GetOrError(int32_t id)
{
    IBuffer* buffer = Buffer_Get(id);
    if (!buffer)
        RaiseError("Illegal Buffer Index %d", id);
    return buffer;
}

// Takes no lock, which lets Buffer_FreeAll call it while holding the mutex. Freeing an empty slot
// changes nothing, and freeing a reserved one gives the reservation back with nothing to destroy.
void Buffer_Free(int32_t id)
{
    if (id < 0 || id >= s_table.length.load(std::memory_order_acquire))
        return;
    std::atomic_ref<IBuffer*> slot = Buffer_Slot(id);
    IBuffer* buffer = slot.load(std::memory_order_acquire);
    // A buffer others still read in place leaves the table now and goes with its last user.
    if (buffer != BUFFER_RESERVED && (buffer == nullptr || !Buffer_DetachIfUsed(buffer)))
        Buffer_Destroy(buffer);
    // Emptied last, so Buffer_ReserveIndex can't hand out the id while the old buffer is still
    // being dealt with.
    slot.store(nullptr, std::memory_order_release);
}

int32_t Buffer_CountLive()
{
    int32_t live = 0;
    // Reserved slots don't count, as Buffer_Get gives null for them. The length is read again on
    // each pass, so slots added meanwhile are visited too.
    for (int32_t id = 0; id < s_table.length.load(std::memory_order_acquire); id++)
        live += Buffer_Get(id) != nullptr;
    return live;
}

// Counts slots, not buffers: after a first buffer is created this is 32, while Buffer_CountLive
// gives 1.
int32_t Buffer_GetTableSize()
{
    return s_table.length.load(std::memory_order_acquire);
}

// Buffers that still have users are detached and outlive the table, until their last
// Buffer_ReleaseUser.
void Buffer_FreeAll()
{
    Mutex* mutex = Buffer_AllocMutex();
    mutex->Lock();
    int32_t length = s_table.length.load(std::memory_order_relaxed);
    for (int32_t id = 0; id < length; id++)
        Buffer_Free(id);
    // With the length at 0, Buffer_Get turns away every id before the segments behind them are
    // freed. A later reservation starts again at segment 0.
    s_table.length.store(0, std::memory_order_release);
    for (IBuffer**& segment : s_table.segments) {
        MemoryManager::Free(segment);
        segment = nullptr;
    }
    mutex->Unlock();
}

int32_t F_BufferWrite(int32_t id, int32_t type, const RValue* value)
{
    IBuffer* buffer = Buffer_GetOrError(id);
    if (!buffer)
        return -1;
    return buffer->Write(type, value);
}

// Writes through the buffer's own WriteArray as unsigned bytes, so count is in bytes.
int32_t Buffer_WriteArrayAt(int32_t id, const void* bytes, int32_t count)
{
    IBuffer* buffer = Buffer_GetOrError(id);
    if (!buffer)
        return -1;
    return buffer->WriteArray(BUFFER_U8, bytes, count);
}
