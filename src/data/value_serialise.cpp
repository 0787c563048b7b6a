// Value serialisation for saved games and saved variables.
#include "data/buffer_fields.h"

#include "core/memory_manager.h"
#include "core/rvalue.h"
#include "data/buffer.h"

namespace {
// The arrays on the path from the outermost value down to the one being written.
struct SerialisePath {
    // Entries 0 to depth - 1 are in use and what lies above them is stale. The pointers are
    // borrowed: the path takes no reference on an array.
    const RefDynamicArrayOfRValue* open[VALUE_SERIALISE_MAX_DEPTH];
    int depth = 0;

    // Compares pointers, so an equal but separate array is no match. An array that occurs twice
    // side by side is written in full both times, because it has left the path before its second
    // turn.
    bool Contains(const RefDynamicArrayOfRValue* array) const
    {
        for (int i = 0; i < depth; i++)
            if (open[i] == array)
                return true;
        return false;
    }
};
}

static void Serialise_Value(const RValue* value, IBuffer* buffer, SerialisePath* path)
{
    uint32_t kind = RValue_Kind(value);
    // The kind is swapped before it goes out, so that no payload follows an array that is cut off.
    // The outermost array is met at depth 0 and the last one allowed at depth 63. A null array
    // skips this test and becomes an array of length 0.
    if (kind == VALUE_ARRAY && value->arr
        && (path->depth == VALUE_SERIALISE_MAX_DEPTH || path->Contains(value->arr)))
        kind = VALUE_UNDEFINED;
    buffer->WriteInt32(static_cast<int32_t>(kind));
    switch (kind) {
    case VALUE_REAL:
    case VALUE_BOOL: {
        // A bool travels as an 8-byte double like a real. The kind word already sent tells them
        // apart, so the copy can be relabelled as real for the write.
        RValue number = *value;
        number.kind = VALUE_REAL;
        buffer->Write(BUFFER_F64, &number);
        break;
    }
    case VALUE_STRING:
        buffer->WriteString(value->str && value->str->text ? value->str->text : "");
        break;
    case VALUE_ARRAY: {
        RefDynamicArrayOfRValue* array = value->arr;
        int32_t length = array ? array->m_length : 0;
        buffer->WriteInt32(length);
        // Leaves before the push, so a null array never gets onto the path.
        if (length == 0)
            break;
        path->open[path->depth++] = array;
        for (int32_t i = 0; i < length; i++)
            Serialise_Value(&array->m_items[i], buffer, path);
        // Must balance the push above, or later siblings would look more deeply nested than they
        // are.
        path->depth--;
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
        buffer->WriteInt32(value->v32);
        break;
    // These kinds consist of the kind word alone. The reader's default case likewise reads no
    // payload.
    default:
        break;
    }
}

void RValue_Serialise(const RValue* value, IBuffer* buffer)
{
    SerialisePath path;
    Serialise_Value(value, buffer, &path);
}

// For use once the value owns its array: releasing the value also lets go of the elements read so
// far.
static bool Deserialise_Fail(RValue* value)
{
    RValue_Release(value);
    return false;
}

// Reads only what was written: a read may not pass the used region, whatever lies beyond it.
static bool Deserialise_Read(IBuffer* buffer, int32_t type, RValue* out)
{
    // The size test comes first, so with 5 bytes left an 8-byte read fails without touching the
    // buffer.
    return buffer->Remaining() >= Buffer_SizeOf(type) && buffer->Read(type, out) == BUFFER_OK;
}

static bool Deserialise_Int32(IBuffer* buffer, int32_t* v)
{
    return buffer->Remaining() >= 4 && buffer->ReadInt32(v);
}

static bool Deserialise_Value(RValue* value, IBuffer* buffer, int depth)
{
    RValue number;
    int32_t word;
    // Set before the first read so that each early return leaves a defined value. What the value
    // held before is overwritten without a release.
    value->v64 = 0;
    value->flags = 0;
    value->kind = VALUE_UNDEFINED;
    if (!Deserialise_Int32(buffer, &word))
        return false;
    uint32_t kind = static_cast<uint32_t>(word) & RVALUE_KIND_MASK;
    if (kind > VALUE_ITERATOR)
        kind = VALUE_UNDEFINED;
    switch (kind) {
    case VALUE_REAL:
    case VALUE_BOOL:
        if (!Deserialise_Read(buffer, BUFFER_F64, &number))
            return false;
        value->real = number.real;
        value->kind = kind;
        return true;
    case VALUE_STRING: {
        // A string must end inside what was written.
        char* text = buffer->Remaining() > 0 ? buffer->ReadString() : nullptr;
        if (text && buffer->m_position > buffer->m_usedSize) {
            MemoryManager::Free(text);
            text = nullptr;
        }
        if (!text)
            return false;
        RValue_InitString(value, text);
        MemoryManager::Free(text);
        return true;
    }
    case VALUE_ARRAY: {
        int32_t length;
        // Mirrors the writer's limit: arrays at depths 0 to 63 pass, one at depth 64 fails.
        if (depth >= VALUE_SERIALISE_MAX_DEPTH || !Deserialise_Int32(buffer, &length))
            return false;
        // Each element takes at least its 4-byte kind: a longer length cannot be in the stream.
        if (length < 0 || length > buffer->Remaining() / 4)
            return false;
        RefDynamicArrayOfRValue* array = RefDynamicArrayOfRValue::Create();
        if (!RefDynamicArrayOfRValue::Grow(array, length))
            return false;
        // Attached before its elements are read, so that a failure halfway can release the array
        // through the value.
        value->arr = array;
        value->kind = VALUE_ARRAY;
        for (int32_t i = 0; i < length; i++)
            if (!Deserialise_Value(&array->m_items[i], buffer, depth + 1))
                return Deserialise_Fail(value);
        return true;
    }
    case VALUE_PTR:
    case VALUE_INT64:
        if (!Deserialise_Read(buffer, BUFFER_U64, &number))
            return false;
        // A pointer from a file names nothing in this process.
        value->v64 = kind == VALUE_PTR ? 0 : number.v64;
        value->kind = kind;
        return true;
    case VALUE_INT32:
        if (!Deserialise_Int32(buffer, &word))
            return false;
        value->v32 = word;
        value->kind = kind;
        return true;
    default:
        value->kind = kind;
        return true;
    }
}

bool RValue_Deserialise(RValue* value, IBuffer* buffer)
{
    return Deserialise_Value(value, buffer, 0);
}
