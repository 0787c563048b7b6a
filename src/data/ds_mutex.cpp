// DsMutex: made in static storage on first lock and never destroyed.
#include "data/ds_native.h"

#include <new>

#include "core/thread.h"

static Mutex* DsMutex_Get()
{
    alignas(Mutex) static unsigned char storage[sizeof(Mutex)];
    static Mutex* mutex = new (storage) Mutex("DsMutex");
    return mutex;
}

void DsMutex_Lock()
{
    DsMutex_Get()->Lock();
}

void DsMutex_Unlock()
{
    DsMutex_Get()->Unlock();
}
