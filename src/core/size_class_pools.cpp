// The ten process-wide pools: eight size classes of the allocator and two private pools.
#include "core/size_class_pools.h"

#include <bit>

// Serves small allocations from pools of fixed element size. SizeClass_Index maps a request to a
// class, from which PoolAlloc picks the bucket and SizeClass_ElementSize gives the size, so the
// three must change together. PoolAlloc returns null until SizeClass_EnablePools has run; its
// first call after that creates the page table and resets the eight size-class buckets before
// taking an element. The two private pools take no part in this routing.
constinit CBucket<8u, 131072u, true> g_Bucket8;
constinit CBucket<16u, 262144u, true> g_Bucket16;
constinit CBucket<32u, 262144u, true> g_Bucket32;
constinit CBucket<64u, 524288u, true> g_Bucket64;
constinit CBucket<128u, 524288u, true> g_Bucket128;
constinit CBucket<256u, 1048576u, true> g_Bucket256;
constinit CBucket<512u, 2097152u, true> g_Bucket512;
constinit CBucket<16384u, 262144u, true> g_Bucket16K;
constinit CBucket<16u, 1048576u, false> g_PropertyCellPool;
constinit CBucket<32768u, 1048576u, false> g_InterpreterStackPool;

int64_t g_poolCheckedElements;
int64_t g_SizeClassHandedOut;
bool g_poolDamaged;

static bool g_poolsEnabled;
static bool g_poolsReady;

void SizeClass_EnablePools()
{
    g_poolsEnabled = true;
}

bool SizeClass_PoolsEnabled()
{
    return g_poolsEnabled;
}

// 0 to 6 for 1..512 bytes, 7 for exactly 16,384, -1 otherwise.
static int SizeClass_Index(size_t size)
{
    if (size <= 8)
        return size == 0 ? -1 : 0;
    // Rounds up to a power of two: 9 gives bit_width(8) = 4 and class 1 (16 bytes), 512 gives
    // bit_width(511) = 9 and class 6. Sizes 1 to 4 would come out negative, hence the separate
    // case above.
    if (size <= 512)
        return static_cast<int>(std::bit_width(size - 1)) - 3;
    return size == 16384 ? 7 : -1;
}

uint32_t SizeClass_ElementSize(size_t size)
{
    int index = SizeClass_Index(size);
    // The shift fits classes 0 to 6 only, 8 << 6 being 512; class 7 would give 1024 instead of
    // 16,384.
    return index < 0 ? 0 : index == 7 ? 16384u : 8u << index;
}

void* MemoryManager::PoolAlloc(size_t size, bool zero)
{
    if (!g_poolsEnabled)
        return nullptr;
    if (!g_poolsReady) {
        PageTable_Create();
        g_Bucket8.Reset();
        g_Bucket16.Reset();
        g_Bucket32.Reset();
        g_Bucket64.Reset();
        g_Bucket128.Reset();
        g_Bucket256.Reset();
        g_Bucket512.Reset();
        g_Bucket16K.Reset();
        g_poolsReady = true;
    }
    switch (SizeClass_Index(size)) {
    case 0: return g_Bucket8.Alloc(zero);
    case 1: return g_Bucket16.Alloc(zero);
    case 2: return g_Bucket32.Alloc(zero);
    case 3: return g_Bucket64.Alloc(zero);
    case 4: return g_Bucket128.Alloc(zero);
    case 5: return g_Bucket256.Alloc(zero);
    case 6: return g_Bucket512.Alloc(zero);
    case 7: return g_Bucket16K.Alloc(zero);
    default: return nullptr;
    }
}

uint64_t MemoryManager::GetPoolBytes()
{
    // Held across the sum so that the eight free counts belong to the same moment.
    Lock();
    uint64_t bytes = uint64_t(g_Bucket8.freeCount) * 8 + uint64_t(g_Bucket16.freeCount) * 16 +
        uint64_t(g_Bucket32.freeCount) * 32 + uint64_t(g_Bucket64.freeCount) * 64 +
        uint64_t(g_Bucket128.freeCount) * 128 + uint64_t(g_Bucket256.freeCount) * 256 +
        uint64_t(g_Bucket512.freeCount) * 512 + uint64_t(g_Bucket16K.freeCount) * 16384;
    Unlock();
    return bytes;
}

uint64_t SlotPool_FreeBytes()
{
    return uint64_t(g_PropertyCellPool.freeCount) * 16;
}
