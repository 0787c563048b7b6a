// Value serialisation for saved games and saved variables.
#include "core/value_serialise.h"

#include "core/array.h"
#include "core/memory_manager.h"
#include "core/rvalue.h"
#include "core/value_convert.h"
#include "data/buffer.h"

// Writes a value to a buffer as its kind followed by the payload of that kind, and rebuilds it by
// reading in the same order. Integers travel through the buffer interface as real values, so this
// helper wraps them and the reader truncates them back. Arrays store their length and then recurse
// into each element. The two functions must change together, or later reads start at the wrong
// offset. Kinds without a case, such as undefined and structs, store the kind alone.
static void Serialise_WriteInt(IBuffer* buffer, int32_t v)
{
    RValue number;
    number.real = v;
    number.flags = 0;
    number.kind = VALUE_REAL;
    buffer->Write(BUFFER_S32, &number);
}

void RValue_Serialise(const RValue* value, IBuffer* buffer)
{
    uint32_t kind = RValue_Kind(value);
    Serialise_WriteInt(buffer, static_cast<int32_t>(kind));
    switch (kind) {
    case VALUE_REAL:
    case VALUE_BOOL: {
        // The buffer is given a real-kind copy; the true kind is already in the stream, so a bool
        // comes back as a bool.
        RValue number = *value;
        number.kind = VALUE_REAL;
        buffer->Write(BUFFER_F64, &number);
        break;
    }
    case VALUE_STRING:
        buffer->WriteString(value->str ? value->str->text : "");
        break;
    case VALUE_ARRAY: {
        // A missing array is written as length 0 and comes back as an empty array.
        int32_t length = value->arr ? value->arr->m_length : 0;
        Serialise_WriteInt(buffer, length);
        for (int32_t i = 0; i < length; i++)
            RValue_Serialise(&value->arr->m_items[i], buffer);
        break;
    }
    case VALUE_PTR:
    case VALUE_INT64: {
        RValue wide;
        wide.v64 = value->v64;
        wide.flags = 0;
        wide.kind = VALUE_INT64;
        buffer->Write(BUFFER_U64, &wide);
        break;
    }
    case VALUE_INT32:
        Serialise_WriteInt(buffer, value->v32);
        break;
    default:
        break;
    }
}

bool RValue_Deserialise(RValue* value, IBuffer* buffer)
{
    RValue number;
    bool ok = buffer->Read(BUFFER_S32, &number);
    // Cleared before the payload is read, so kinds that store no payload come back with a zero
    // one.
    value->v64 = 0;
    value->flags = 0;
    value->kind = static_cast<uint32_t>(Number_TruncInt32(number.real));
    if (!ok)
        value->kind = VALUE_UNDEFINED;
    switch (RValue_Kind(value)) {
    case VALUE_REAL:
    case VALUE_BOOL:
        ok = buffer->Read(BUFFER_F64, &number) && ok;
        value->real = number.real;
        break;
    case VALUE_STRING: {
        char* text = buffer->ReadString();
        ok = ok && text;
        value->kind = VALUE_UNDEFINED;
        RValue_InitString(value, text ? text : "");
        // The text from ReadString is owned here and is released once the value has been set from
        // it.
        MemoryManager::Free(text);
        break;
    }
    case VALUE_ARRAY: {
        ok = buffer->Read(BUFFER_S32, &number) && ok;
        int32_t length = Number_TruncInt32(number.real);
        // Created before the length is checked, so a failed read still leaves a real array in the
        // value. The caller has to release the value after false too.
        value->arr = RefDynamicArrayOfRValue::Create();
        // Each element takes at least its 4-byte kind: a longer length cannot be in the stream.
        if (length < 0 || length > buffer->Remaining() / 4)
            return false;
        // With 39 bytes left, 39 / 4 is 9, so a length of 10 has already been refused and a
        // damaged length cannot cause a huge allocation.
        if (!RefDynamicArrayOfRValue::Grow(value->arr, length))
            return false;
        for (int32_t i = 0; i < length && ok; i++)
            ok = RValue_Deserialise(&value->arr->m_items[i], buffer);
        break;
    }
    case VALUE_PTR:
    case VALUE_INT64:
        ok = buffer->Read(BUFFER_U64, &number) && ok;
        value->v64 = number.v64;
        break;
    case VALUE_INT32:
        ok = buffer->Read(BUFFER_S32, &number) && ok;
        value->v32 = Number_TruncInt32(number.real);
        break;
    default:
        break;
    }
    return ok;
}
