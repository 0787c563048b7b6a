// Buffer_Fast: the byte-only buffer kind, whose typed access skips alignment, growth and wrap-around.
#include "core/builtin_record.h"
#include "data/buffer.h"
#include "data/buffer_encoding.h"

// Reads and writes single unsigned bytes, either at the moving position or at a given offset. Item
// access reports refusals as status codes, while Peek and Poke stay silent.
int32_t Buffer_Fast::WriteItem(int32_t type, const RValue* value)
{
    if (type != BUFFER_U8)
        return BUFFER_BYTES_ONLY;
    if (m_position < 0 || m_position >= m_size)
        return BUFFER_NO_ROOM;
    MarkUsed(int64_t{m_position} + 1);
    // Keeps the low 8 bits, so 300 is stored as 44.
    m_data[m_position++] = uint8_t(ZyGetInt32(value, 0));
    return BUFFER_OK;
}

int32_t Buffer_Fast::ReadItem(int32_t type, RValue* out)
{
    // Set first, so that a refused read gives 0.
    Buffer_SetReal(out, 0);
    if (type != BUFFER_U8)
        return BUFFER_BYTES_ONLY;
    if (m_position < 0 || m_position >= m_size)
        return BUFFER_NO_ROOM;
    Buffer_SetReal(out, m_data[m_position++]);
    return BUFFER_OK;
}

void Buffer_Fast::Peek(int32_t offset, int32_t type, RValue* out)
{
    Buffer_SetReal(out, 0);
    // Bounded by the size, not the used size.
    if (offset >= 0 && type == BUFFER_U8 && offset < m_size)
        Buffer_SetReal(out, m_data[offset]);
}

void Buffer_Fast::Poke(int32_t offset, int32_t type, const RValue* value)
{
    if (offset < 0 || type != BUFFER_U8 || offset >= m_size)
        return;
    MarkUsed(int64_t{offset} + 1);
    m_data[offset] = uint8_t(ZyGetInt32(value, 0));
}
