// Buffers to and from files: the used region saved into the save area, whole files loaded from the
// save area or the bundle.
#include <cstring>

#include "core/memory_manager.h"
#include "data/buffer.h"
#include "data/buffer_region.h"
#include "data/save_or_bundle.h"
#include "platform/load_save.h"

bool IBuffer::Save(const char* name, int32_t offset, int32_t count)
{
    BufferRegion_Used(this, &offset, &count);
    return LoadSave_WriteSaveFile(name, count > 0 ? m_data + offset : nullptr, count);
}

bool IBuffer::LoadFromMemory(const void* bytes, int64_t length, int32_t sourceOffset, int32_t sourceCount,
                             int32_t destOffset)
{
    if (!bytes)
        return false;
    int32_t usable = int32_t(length > BUFFER_MAX_SIZE ? BUFFER_MAX_SIZE : length);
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
    LoadFromMemory(bytes, length, sourceOffset, sourceCount, destOffset);
    MemoryManager::Free(bytes);
    return true;
}
