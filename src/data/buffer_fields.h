// Typed fields of saved blocks: writers of the buffer's typed items, and a reader that stops at the first
// short or bad field (every later read gives 0) and bounds counts by the bytes left.
#pragma once
#include <cstdint>

#include "core/memory_manager.h"
#include "core/rvalue.h"
#include "data/buffer.h"

inline void BufferField_WriteNumber(IBuffer* buffer, int32_t type, double value)
{
    RValue v{};
    v.kind = VALUE_REAL;
    v.real = value;
    buffer->Write(type, &v);
}

inline void BufferField_WriteI32(IBuffer* buffer, int32_t value)
{
    BufferField_WriteNumber(buffer, BUFFER_S32, value);
}

inline void BufferField_WriteU32(IBuffer* buffer, uint32_t value)
{
    BufferField_WriteNumber(buffer, BUFFER_U32, value);
}

inline void BufferField_WriteF32(IBuffer* buffer, float value)
{
    BufferField_WriteNumber(buffer, BUFFER_F32, value);
}

inline void BufferField_WriteBool(IBuffer* buffer, bool value)
{
    BufferField_WriteI32(buffer, value ? 1 : 0);
}

// A null text is written empty.
inline void BufferField_WriteString(IBuffer* buffer, const char* text)
{
    buffer->WriteString(text ? text : "");
}

struct BufferFieldReader {
    IBuffer* buffer;
    bool ok = true;

    int64_t Left() const { return int64_t(buffer->m_usedSize) - buffer->m_position; }

    double Number(int32_t type)
    {
        RValue v{};
        if (!ok || buffer->Read(type, &v) != BUFFER_OK) {
            ok = false;
            return 0;
        }
        double n = 0;
        switch (RValue_Kind(&v)) {
        case VALUE_INT32:
            n = v.v32;
            break;
        case VALUE_INT64:
            n = static_cast<double>(v.v64);
            break;
        case VALUE_REAL:
            n = v.real;
            break;
        default:
            break;
        }
        RValue_Release(&v);
        return n;
    }
    int32_t I32() { return static_cast<int32_t>(Number(BUFFER_S32)); }
    uint32_t U32() { return static_cast<uint32_t>(Number(BUFFER_U32)); }
    float F32() { return static_cast<float>(Number(BUFFER_F32)); }
    bool Bool() { return I32() >= 1; }
    // An owned copy (free it with the memory manager); null for an empty text or after a failure.
    char* String()
    {
        if (!ok)
            return nullptr;
        char* text = buffer->ReadString();
        if (!text) {
            ok = false;
            return nullptr;
        }
        if (!*text) {
            MemoryManager::Free(text);
            return nullptr;
        }
        return text;
    }
    // A count the bytes left could hold at `bytesEach` bytes per item at least; a failure otherwise.
    int32_t Count(int64_t bytesEach)
    {
        int32_t n = I32();
        if (!ok)
            return 0;
        if (n < 0 || int64_t(n) * bytesEach > Left()) {
            ok = false;
            return 0;
        }
        return n;
    }
};
