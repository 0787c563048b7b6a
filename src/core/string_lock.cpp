// The string lock: a second "MemoryManagerMutex", independent of the allocator's own lock.
#include "core/text.h"

#include <new>

#include "core/thread.h"

// Made in place on first use and never destroyed; code holding it may allocate.
static Mutex* RefString_Mutex()
{
    alignas(Mutex) static unsigned char storage[sizeof(Mutex)];
    static Mutex* mutex = new (storage) Mutex("MemoryManagerMutex");
    return mutex;
}

void RefString_InitLock()
{
    RefString_Mutex();
}

void RefString_Lock()
{
    RefString_Mutex()->Lock();
}

void RefString_Unlock()
{
    RefString_Mutex()->Unlock();
}
