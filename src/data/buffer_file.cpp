// Buffers to and from files: the used region saved into the save area, whole files loaded from the
// save area or the bundle.
#include <cstring>

#include "core/digest.h"
#include "core/memory_manager.h"
#include "data/buffer.h"
#include "data/buffer_header.h"
#include "data/buffer_region.h"
#include "data/load_save_file.h"
#include "os/load_save.h"

// The container header: "BUFF", version 1, three words the readers keep without reading.
static bool BufferHeader_Take(const uint8_t* bytes, int64_t length, BufferFileHeader* header)
{
    // Read into a local first, so that the caller's header stays unchanged when the check fails.
    BufferFileHeader read;
    if (!bytes || length < int64_t(sizeof read))
        return false;
    // Copied rather than cast, as the bytes need not be aligned for the struct.
    std::memcpy(&read, bytes, sizeof read);
    if (read.magic != BUFFER_HEADER_MAGIC || read.version != 1)
        return false;
    *header = read;
    return true;
}

bool Buffer_ReadHeader(const char* name, BufferFileHeader* header)
{
    // Web addresses are refused before any read is tried.
    if (!name || !header || std::strncmp(name, "http://", 7) == 0 || std::strncmp(name, "https://", 8) == 0)
        return false;
    int64_t length = 0;
    uint8_t* bytes = SaveOrBundle_Read(name, &length);
    // A failed read arrives here as null bytes, which the check turns into false.
    bool found = BufferHeader_Take(bytes, length, header);
    MemoryManager::Free(bytes);
    return found;
}

bool Buffer_ReadHeaderFromBase64(const char* text, BufferFileHeader* header)
{
    if (!text || !header)
        return false;
    // Four characters hold three bytes, and 4 more are added as slack: 8 characters give 10.
    int64_t capacity = int64_t(std::strlen(text)) * 3 / 4 + 4;
    if (capacity > BUFFER_MAX_SIZE)
        return false;
    auto* bytes = static_cast<uint8_t*>(MemoryManager::Alloc(size_t(capacity), __FILE__, __LINE__, true));
    int32_t decoded = Base64_Decode(text, int32_t(capacity), bytes, false);
    // The decoded length is passed, not the capacity, so a text too short for a whole header is
    // refused.
    bool found = BufferHeader_Take(bytes, decoded, header);
    MemoryManager::Free(bytes);
    return found;
}

bool IBuffer::Save(const char* name, int32_t offset, int32_t count)
{
    BufferRegion_Used(this, &offset, &count);
    // The name's handling is left to the save layer. An empty region passes null with count 0, so
    // no pointer is formed from a buffer that may have no data.
    return LoadSave_WriteSaveFile(name, count > 0 ? m_data + offset : nullptr, count);
}

bool IBuffer::LoadFromMemory(const void* bytes, int64_t length, int32_t sourceOffset, int32_t sourceCount,
                             int32_t destOffset)
{
    if (!bytes)
        return false;
    // Limited before narrowing, because the copy routine takes int32 lengths.
    int32_t usable = int32_t(length > BUFFER_MAX_SIZE ? BUFFER_MAX_SIZE : length);
    // The source does not wrap, so the requested part is cut at the end of the bytes; a wrap
    // buffer takes the rest round its own end.
    IBuffer_CopyMemory(this, bytes, usable, sourceOffset, sourceCount, destOffset,
                       m_type == BUFFER_GROW || m_size == 0, m_type == BUFFER_WRAP, false);
    return true;
}

bool IBuffer::Load(const char* name, int32_t sourceOffset, int32_t sourceCount, int32_t destOffset)
{
    if (!name || std::strncmp(name, "http://", 7) == 0 || std::strncmp(name, "https://", 8) == 0)
        return false;
    int64_t length = 0;
    uint8_t* bytes = SaveOrBundle_Read(name, &length);
    if (!bytes)
        return false;
    // The whole file is read first and the requested part is picked out of it, so the temporary
    // block is as large as the file.
    LoadFromMemory(bytes, length, sourceOffset, sourceCount, destOffset);
    MemoryManager::Free(bytes);
    return true;
}
