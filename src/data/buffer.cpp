// IBuffer: typed items in a little-endian byte stream.
#include "data/buffer.h"

#include <climits>
#include <cstring>

#include "core/memory_manager.h"
#include "core/rvalue.h"
#include "core/value_convert.h"

IBuffer::~IBuffer()
{
    MemoryManager::Free(m_data);
}

void IBuffer::WriteBytes(const void* bytes, int32_t count)
{
    // Sizes are 32-bit: a write that would pass INT32_MAX bytes writes nothing.
    int64_t end = int64_t{m_position} + count;
    if (count <= 0 || end > INT32_MAX)
        return;
    if (end > m_capacity) {
        int64_t capacity = m_capacity ? m_capacity : 64;
        while (capacity < end)
            capacity *= 2;
        if (capacity > INT32_MAX)
            capacity = INT32_MAX;
        void* grown = m_data ? MemoryManager::ReAlloc(m_data, static_cast<size_t>(capacity), __FILE__, __LINE__)
                             : MemoryManager::Alloc(static_cast<size_t>(capacity), __FILE__, __LINE__, true);
        if (!grown)
            return; // the allocator reported the failure; the buffer keeps its bytes
        m_data = static_cast<uint8_t*>(grown);
        m_capacity = static_cast<int32_t>(capacity);
    }
    std::memcpy(m_data + m_position, bytes, static_cast<size_t>(count));
    m_position += count;
    if (m_position > m_size)
        m_size = m_position;
}

bool IBuffer::ReadBytes(void* bytes, int32_t count)
{
    if (count > Remaining()) {
        std::memset(bytes, 0, static_cast<size_t>(count));
        m_position = m_size;
        return false;
    }
    std::memcpy(bytes, m_data + m_position, static_cast<size_t>(count));
    m_position += count;
    return true;
}

int32_t IBuffer::WriteText(const char* text, int32_t length)
{
    if (length <= 0)
        return 0;
    int32_t before = m_position;
    WriteBytes(text, length);
    return m_position == before ? -1 : 0;
}

int32_t IBuffer::ReadRaw(void* out, int32_t count)
{
    int32_t n = count < Remaining() ? count : Remaining();
    if (n <= 0)
        return 0;
    std::memcpy(out, m_data + m_position, static_cast<size_t>(n));
    m_position += n;
    return n;
}

void IBuffer::Write(int32_t type, const RValue* value)
{
    switch (type) {
    case BUFFER_U32: {
        uint32_t v = static_cast<uint32_t>(RValue_ToInt64(value));
        WriteBytes(&v, 4);
        break;
    }
    case BUFFER_S32: {
        int32_t v = Number_TruncInt32(RValue_ToReal(value));
        WriteBytes(&v, 4);
        break;
    }
    case BUFFER_F32: {
        float v = static_cast<float>(RValue_ToReal(value));
        WriteBytes(&v, 4);
        break;
    }
    case BUFFER_F64: {
        double v = RValue_ToReal(value);
        WriteBytes(&v, 8);
        break;
    }
    case BUFFER_U64: {
        int64_t v = RValue_ToInt64(value);
        WriteBytes(&v, 8);
        break;
    }
    case BUFFER_STRING:
        WriteString(RValue_Kind(value) == VALUE_STRING && value->str ? value->str->text : "");
        break;
    default:
        break;
    }
}

bool IBuffer::Read(int32_t type, RValue* out)
{
    out->flags = 0;
    out->kind = VALUE_REAL;
    bool ok = false;
    switch (type) {
    case BUFFER_U32: {
        uint32_t v;
        ok = ReadBytes(&v, 4);
        out->real = v;
        break;
    }
    case BUFFER_S32: {
        int32_t v;
        ok = ReadBytes(&v, 4);
        out->real = v;
        break;
    }
    case BUFFER_F32: {
        float v;
        ok = ReadBytes(&v, 4);
        out->real = v;
        break;
    }
    case BUFFER_F64:
        ok = ReadBytes(&out->real, 8);
        break;
    case BUFFER_U64:
        ok = ReadBytes(&out->v64, 8);
        out->kind = VALUE_INT64;
        break;
    default:
        out->real = 0;
        break;
    }
    return ok;
}

void IBuffer::WriteString(const char* text)
{
    WriteBytes(text ? text : "", static_cast<int32_t>(std::strlen(text ? text : "")) + 1);
}

char* IBuffer::ReadString()
{
    if (Remaining() <= 0)
        return nullptr;
    const void* end = std::memchr(m_data + m_position, 0, static_cast<size_t>(Remaining()));
    if (!end) {
        m_position = m_size;
        return nullptr;
    }
    int32_t length = static_cast<int32_t>(static_cast<const uint8_t*>(end) - (m_data + m_position));
    char* text = static_cast<char*>(MemoryManager::Alloc(static_cast<size_t>(length) + 1, __FILE__, __LINE__, false));
    std::memcpy(text, m_data + m_position, static_cast<size_t>(length) + 1);
    m_position += length + 1;
    return text;
}

void IBuffer::WriteInt32(int32_t v)
{
    RValue number;
    number.real = v;
    number.flags = 0;
    number.kind = VALUE_REAL;
    Write(BUFFER_S32, &number);
}

bool IBuffer::ReadInt32(int32_t* v)
{
    RValue number;
    bool ok = Read(BUFFER_S32, &number);
    *v = static_cast<int32_t>(number.real);
    return ok;
}
