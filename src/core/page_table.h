// Sorted table of every pool page, so any address can be traced to the pool that owns it.
#pragma once
#include <cstdint>

class CBucketBase;

// Both take the allocator lock's protection from their callers.
void PageTable_Create();
void PageTable_Insert(uintptr_t first, uintptr_t last);
// The page holding `p` (null when none) and its entry's last byte; a page's first byte is not inside it.
uint8_t* PageTable_Find(const void* p, uintptr_t* last = nullptr);
int PageTable_Count();

// The pool a registered page belongs to (its second word).
inline CBucketBase* PageTable_Owner(uint8_t* page)
{
    return *reinterpret_cast<CBucketBase**>(page + sizeof(void*));
}
