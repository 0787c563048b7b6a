// The ten process-wide pools: eight size classes of the allocator and two private pools.
#pragma once
#include <cstdint>

#include "core/bucket.h"

extern CBucket<8u, 131072u, true> g_Bucket8;
extern CBucket<16u, 262144u, true> g_Bucket16;
extern CBucket<32u, 262144u, true> g_Bucket32;
extern CBucket<64u, 524288u, true> g_Bucket64;
extern CBucket<128u, 524288u, true> g_Bucket128;
extern CBucket<256u, 1048576u, true> g_Bucket256;
extern CBucket<512u, 2097152u, true> g_Bucket512;
extern CBucket<16384u, 262144u, true> g_Bucket16K;
// 16-byte value cells of object properties.
extern CBucket<16u, 1048576u, false> g_PropertyCellPool;
// 32 KB stacks of the bytecode interpreter.
extern CBucket<32768u, 1048576u, false> g_InterpreterStackPool;

// Elements the size classes handed out since start-up (in checked builds, the blocks standing in for
// them), which the allocator's statistics leave out; read under the allocator's lock.
extern int64_t g_SizeClassHandedOut;

// Pools serve nothing until the allocator's Init switches them on.
void SizeClass_EnablePools();
bool SizeClass_PoolsEnabled();
// Element size of the class that serves `size`, or 0 for sizes no class serves.
uint32_t SizeClass_ElementSize(size_t size);
