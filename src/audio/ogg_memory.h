// Ogg data read from memory: a read position over a sound's bytes and the decoder's four read callbacks.
#pragma once
#include <cstdint>
#include <tremor/ivorbisfile.h>

struct OggMemorySource {
    const uint8_t* data;
    uint32_t size;
    uint32_t position;
};

size_t OggMem_Read(void* destination, size_t size, size_t count, void* source);
// Past the end the position stays at the end and the result is -1.
int OggMem_Seek(void* source, ogg_int64_t offset, int whence);
int OggMem_Close(void* source);
long OggMem_Tell(void* source);

extern const ov_callbacks g_OggMemoryCallbacks;
