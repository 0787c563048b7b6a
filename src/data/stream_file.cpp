// CStream to and from whole files: loads from the save area or the bundle, saves into the save area.
#include <cstring>

#include "core/memory_manager.h"
#include "data/load_save_file.h"
#include "data/stream.h"
#include "os/load_save.h"

// Moves whole files into and out of a CStream's memory block. Loading replaces the old contents
// with a private copy of the file's bytes after a skipped prefix, while saving writes only the
// bytes before the stream's position.
void Stream_LoadFile(CStream* stream, const char* name, int64_t skip)
{
    // Freed before any check, so a failed load never leaves the previous contents behind.
    Stream_Free(stream);
    if (!name)
        return;
    int64_t length = 0;
    uint8_t* bytes = SaveOrBundle_Read(name, &length);
    if (!bytes)
        return;
    int64_t from = skip > 0 ? skip : 0;
    if (from < length) {
        int64_t count = length - from;
        stream->data = static_cast<uint8_t*>(MemoryManager::Alloc(size_t(count), __FILE__, __LINE__, false));
        if (stream->data) {
            std::memcpy(stream->data, bytes + from, size_t(count));
            stream->size = count;
        }
    }
    MemoryManager::Free(bytes);
}

bool Stream_SaveFile(const CStream* stream, const char* path)
{
    // In a block of 10 bytes, position 3 saves three bytes and position 12 saves all ten.
    int64_t count = stream->position < stream->size ? stream->position : stream->size;
    if (count < 0)
        count = 0;
    return path && LoadSave_WriteSaveFile(path, count > 0 ? stream->data : nullptr, count);
}
