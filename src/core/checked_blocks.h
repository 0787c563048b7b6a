// Live-block set of the checked routing, where every block is its own system allocation.
#pragma once
#include <cstddef>
#include <cstdint>

enum : uint8_t {
    CHECKED_HEAP = 1,        // heap-class block, counted in the statistics
    CHECKED_POOL_CLASS,      // pool-class block with a header, not counted
    CHECKED_ALIGNED,         // aligned address; target is the block under it
    CHECKED_ELEMENT,         // element of a private pool; target is the pool
};

// All three run under the allocator lock.
void CheckedBlocks_Add(const void* address, uint8_t kind, const void* target);
// The kind of a live address, or 0; `target` receives its target.
uint8_t CheckedBlocks_Find(const void* address, const void** target);
void CheckedBlocks_Remove(const void* address);

// A private pool's element as its own block; these take the allocator lock themselves.
void* CheckedBlocks_AllocElement(const void* owner, size_t size, bool zero);
bool CheckedBlocks_ReleaseElement(const void* owner, void* element);
