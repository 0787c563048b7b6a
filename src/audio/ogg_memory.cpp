// The decoder's read callbacks over Ogg data that a sound entry holds in memory.
#include "audio/ogg_memory.h"

#include <cstdio>
#include <cstring>

size_t OggMem_Read(void* destination, size_t size, size_t count, void* source)
{
    OggMemorySource* m = static_cast<OggMemorySource*>(source);
    if (m->position >= m->size)
        return 0;
    uint64_t wanted = uint64_t(size) * uint64_t(count);
    uint64_t left = uint64_t(m->size - m->position);
    size_t n = size_t(wanted < left ? wanted : left);
    std::memcpy(destination, m->data + m->position, n);
    m->position += uint32_t(n);
    return n;
}

int OggMem_Seek(void* source, ogg_int64_t offset, int whence)
{
    OggMemorySource* m = static_cast<OggMemorySource*>(source);
    int64_t p;
    switch (whence) {
    case SEEK_SET: p = offset; break;
    case SEEK_CUR: p = int64_t(m->position) + offset; break;
    case SEEK_END: p = int64_t(m->size) + offset; break;
    default: return -1;
    }
    // Negative positions are as far out of the data as those past its end.
    if (p < 0 || p > int64_t(m->size)) {
        m->position = m->size;
        return -1;
    }
    m->position = uint32_t(p);
    return 0;
}

int OggMem_Close(void*) { return 0; }

long OggMem_Tell(void* source) { return long(static_cast<OggMemorySource*>(source)->position); }

const ov_callbacks g_OggMemoryCallbacks = {OggMem_Read, OggMem_Seek, OggMem_Close, OggMem_Tell};
