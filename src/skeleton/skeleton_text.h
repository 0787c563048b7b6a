// Small allocation helpers of the skeleton readers: text copies and zeroed arrays through the memory
// manager.
#pragma once
#include <cstddef>
#include <cstdint>

#include "core/memory_manager.h"

char* SkeletonText_CopyN(const char* text, size_t length);
// A copy, or null for null.
char* SkeletonText_Copy(const char* text);
void SkeletonText_Replace(char** slot, const char* text, size_t length);

template <typename T>
T* SkeletonText_Array(size_t count)
{
    return static_cast<T*>(MemoryManager::Alloc(sizeof(T) * (count ? count : 1), __FILE__, __LINE__, true));
}
