// Vertex buffers from byte buffers: the used bytes, or stride × count bytes from an offset, as finished
// vertex data of a format.
#include "gpu/vertex_buffer_copy.h"

#include <cstring>

#include "core/builtin_record.h"
#include "core/rvalue.h"
#include "data/buffer.h"
#include "gpu/vertex_buffer.h"
#include "gpu/vertex_format.h"
#include "script/runtime_error.h"

// Turns the bytes of a script byte buffer into a finished vertex buffer that can be submitted
// without passing through the writers. Both builtins store -1 as the result, check the argument
// count, look up the source and the format, and only then let VertexBufferCopy_NewFinished make
// the buffer and set its state. The bytes are copied afterwards, and the result becomes the new
// index as the last step, so each error path leaves -1 behind.
static void VertexBufferCopy_Result(RValue& result, double x)
{
    RValue_Release(&result);
    result.kind = VALUE_REAL;
    result.real = x;
}

// The new buffer of `bytes`, marked finished with `count` vertices of the format; -1 when it cannot be made.
static int32_t VertexBufferCopy_NewFinished(uint64_t bytes, const VertexFormat* f, int64_t count, uint64_t written)
{
    // A failed creation shows up here as a lookup that gives null, which callers see as a negative
    // index.
    int32_t index = VertexBuffer_Create(bytes);
    VertexBuffer* b = VertexBuffer_Get(index);
    if (b == nullptr)
        return -1;
    b->writtenMask = 0;
    // With no building format set, the writers refuse the buffer until F_VertexBegin reopens it,
    // while the format set next is what vertex_submit looks for.
    b->buildingFormat = VERTEX_FORMAT_NONE;
    b->format = f->id;
    b->cursor = written;
    b->vertexCount = int32_t(count);
    b->elementCounter = 0;
    b->elementsPerVertex = f->elementCount;
    b->buildRecord = nullptr;
    return index;
}

void F_VertexCreateBufferFromBuffer(RValue& result, CInstance*, CInstance*, int argc, RValue* args)
{
    VertexBufferCopy_Result(result, -1.0);
    if (argc != 2)
        return RaiseErrorText("vertex_create_buffer_from_buffer: Illegal argument count");
    IBuffer* source = Buffer_Get(ZyGetInt32(args, 0));
    if (source == nullptr)
        return RaiseErrorText("vertex_create_buffer_from_buffer: specified buffer doesn't exists");
    const VertexFormat* f = VertexFormat_Find(uint32_t(ZyGetInt64(args, 1)));
    if (f == nullptr)
        return RaiseErrorText("vertex_create_buffer_from_buffer: specified vertex format doesn't exist");
    int64_t used = source->m_usedSize > 0 ? source->m_usedSize : 0;
    // The stride test comes first because the count divides by it. With 110 used bytes and a
    // stride of 20 the block is 256 bytes, the count is 5 and the cursor is 110: the 10 odd bytes
    // are copied but belong to no vertex.
    int32_t index = f->stride > 0 ? VertexBufferCopy_NewFinished(uint64_t(used < 256 ? 256 : used), f, used / f->stride, uint64_t(used))
                                  : -1;
    if (index < 0)
        return RaiseErrorText("vertex_create_buffer_from_buffer: could not create vertex buffer");
    if (used > 0 && source->m_data != nullptr)
        std::memcpy(VertexBuffer_Get(index)->data, source->m_data, size_t(used));
    VertexBufferCopy_Result(result, index);
}

void F_VertexCreateBufferFromBufferExt(RValue& result, CInstance*, CInstance*, int argc, RValue* args)
{
    VertexBufferCopy_Result(result, -1.0);
    if (argc != 4)
        return RaiseErrorText("vertex_create_buffer_from_buffer_ext: Illegal argument count");
    IBuffer* source = Buffer_Get(ZyGetInt32(args, 0));
    if (source == nullptr)
        return RaiseErrorText("vertex_create_buffer_from_buffer_ext: specified buffer doesn't exists");
    const VertexFormat* f = VertexFormat_Find(uint32_t(ZyGetInt64(args, 1)));
    if (f == nullptr)
        return RaiseErrorText("vertex_create_buffer_from_buffer_ext: specified vertex format doesn't exist");
    int32_t offset = ZyGetInt32(args, 2);
    int64_t count = ZyGetInt64(args, 3);
    // A script count may be negative or huge: the size is checked before anything is made.
    int64_t bytes = count >= 0 && count <= INT32_MAX ? count * f->stride : -1;
    // The count is capped at INT32_MAX, so the 64-bit product cannot overflow: 3 vertices of
    // stride 24 ask for 72 bytes.
    int32_t index = f->stride > 0 && bytes >= 0 && uint64_t(bytes) <= VERTEX_BUFFER_MAX_BYTES
                        ? VertexBufferCopy_NewFinished(uint64_t(bytes), f, count, uint64_t(bytes))
                        : -1;
    if (index < 0)
        return RaiseErrorText("vertex_create_buffer_from_buffer_ext: could not create vertex buffer");
    if (bytes > 0)
        Memory_CopyWrapped(VertexBuffer_Get(index)->data, int32_t(bytes), source->m_data, source->m_size, offset,
            int32_t(bytes), 0, false, source->m_type == BUFFER_WRAP);
    VertexBufferCopy_Result(result, index);
}
