// The skeleton runtime's error count and last error.
#include "skeleton/skeleton_errors.h"

#include <cstring>

#include "core/memory_manager.h"

// Counts errors and holds the newest message as an owned heap copy; replacing the message goes
// through the same path and then puts the old count back.
SkeletonErrors g_SkeletonErrors;

void Skeleton_NoteError(const char* text)
{
    size_t length = std::strlen(text) + 1;
    char* copy = static_cast<char*>(MemoryManager::Alloc(length, __FILE__, __LINE__, false));
    std::memcpy(copy, text, length);
    // Freed only once the copy is made, so text may be the current lastError itself.
    MemoryManager::Free(g_SkeletonErrors.lastError);
    g_SkeletonErrors.lastError = copy;
    g_SkeletonErrors.count++;
}

void Skeleton_ClearErrors()
{
    MemoryManager::Free(g_SkeletonErrors.lastError);
    g_SkeletonErrors = SkeletonErrors{0, nullptr};
}

void Skeleton_ReplaceLastError(const char* text)
{
    int32_t count = g_SkeletonErrors.count;
    Skeleton_NoteError(text);
    g_SkeletonErrors.count = count;
}
