// Saved blocks: typed fields (writers of the buffer's typed items, and a reader that stops at the first
// short or bad field, every later read giving 0, and bounds counts by the bytes left), the binary
// encoding of single values, and the saved globals.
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

// The binary encoding of single values in a byte stream: the kind, then the payload the kind needs.
// Arrays nest at most this deep in the encoding, both ways.
constexpr int VALUE_SERIALISE_MAX_DEPTH = 64;

// An array that is being written already (one holding itself) or one nested deeper than the limit
// is written as undefined. Only the low 24 bits of the kind word are written.
void RValue_Serialise(const RValue* value, IBuffer* buffer);
// Fills a value that holds nothing. The stream is untrusted: an early end, an array length beyond
// what the remaining bytes can hold or nesting over the limit fails and leaves the value undefined;
// a ptr reads back null and a kind above 14 as undefined.
bool RValue_Deserialise(RValue* value, IBuffer* buffer);

// Saved globals: the global variables' values and declared flags in a save buffer.
// n = the loader's global count, n values (ids 100000 on), m = the declared-flag count, m flags.
void Variable_Global_Save(IBuffer* buffer);
// False, changing nothing, for another global count or a damaged stream.
bool Variable_Global_Load(IBuffer* buffer);
// Reads the block as Variable_Global_Load does and keeps nothing, raising nothing.
constexpr int32_t GLOBAL_SAVE_OK = 0;
constexpr int32_t GLOBAL_SAVE_DAMAGED = 1;
constexpr int32_t GLOBAL_SAVE_OTHER_FORMAT = 2;
int32_t GlobalSave_Check(IBuffer* buffer);
