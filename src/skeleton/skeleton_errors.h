// The skeleton runtime's error count and the text of its last error.
#pragma once
#include <cstdint>

struct SkeletonErrors {
    int32_t count;
    char* lastError;   // memory-manager block; null before the first error
};

extern SkeletonErrors g_SkeletonErrors;

void Skeleton_NoteError(const char* text);
void Skeleton_ClearErrors();
// The last error's text replaced without counting another error.
void Skeleton_ReplaceLastError(const char* text);
