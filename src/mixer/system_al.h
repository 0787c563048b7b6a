// Typed calls into the system OpenAL library; each is skipped, answering 0 or null, when missing.
#pragma once
#include "mixer/device.h"

// Turns the generic function pointers in SystemAL's table into typed calls: the accessor casts one
// entry to the signature it is given, and the two macros test that entry for null before calling
// it. The caller names the typedef and the cast checks nothing, so a typedef that doesn't match
// the library's function still compiles and fails only at run time.
template <class F> static inline F SystemAL_Fn(const SystemAL* al, SystemALFunction f)
{
    return reinterpret_cast<F>(al->functions[f]);
}

// The call's arguments are evaluated once, or not at all when the entry is null, while al is
// evaluated twice.
#define SYSAL_CALL(al, name, type, fallback, ...) \
    (SystemAL_Fn<type>(al, SYS_##name) != nullptr ? SystemAL_Fn<type>(al, SYS_##name)(__VA_ARGS__) : fallback)
#define SYSAL_DO(al, name, type, ...)                          \
    do {                                                       \
        if (SystemAL_Fn<type>(al, SYS_##name) != nullptr)      \
            SystemAL_Fn<type>(al, SYS_##name)(__VA_ARGS__);    \
    } while (0)

typedef void* (*SysCreateContext)(void*, const int*);
typedef void* (*SysOpenDevice)(const char*);
typedef char (*SysMakeContextCurrent)(void*);
typedef void (*SysGenNames)(int, unsigned*);
typedef int (*SysGetError)();
typedef void (*SysBufferData)(unsigned, int, const void*, int, int);
typedef void (*SysQueueBuffers)(unsigned, int, const unsigned*);
typedef void (*SysSourceCall)(unsigned);
typedef void (*SysGetSourcei)(unsigned, int, int*);
typedef void (*SysUnqueueBuffers)(unsigned, int, unsigned*);
typedef void (*SysDeleteNames)(int, const unsigned*);
typedef void (*SysDestroyContext)(void*);
typedef char (*SysCloseDevice)(void*);
typedef const char* (*SysGetString)(void*, int);
typedef void (*SysGetIntegerv)(void*, int, int, int*);
typedef void* (*SysCaptureOpen)(const char*, unsigned, int, int);
typedef void (*SysCaptureCall)(void*);
typedef void (*SysCaptureSamples)(void*, void*, int);
