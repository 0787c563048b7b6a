// Choosing the swap-control extension, apart from the server so the choice can be driven by a table.
#pragma once
#include <cstdint>

typedef struct _XDisplay Display;
// The entry point of that name, or null when the library does not have it.
typedef void* (*SwapIntervalResolver)(const char* name);

// Tries GLX_EXT, then GLX_SGI, then GLX_MESA swap control: the first one listed in extensions whose
// entry point resolves is called (SGI only when sync is on) and its index answered; -1, logged, when none.
int32_t SwapInterval_Apply(const char* extensions, SwapIntervalResolver resolve, Display* display,
    unsigned long window, bool sync);
