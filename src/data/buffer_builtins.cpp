// The buffer builtins over the table: creation, typed access, seeking, copies, fills and queries.
#include "data/buffer_builtins.h"

#include "core/builtin_record.h"
#include "core/rvalue.h"
#include "data/buffer.h"
#include "data/builtin_result.h"
#include "script/runtime_error.h"

// Turns a script's argument array into calls on buffers: an id is looked up in the table, the work
// goes to an IBuffer method, and the outcome is stored in result. Several functions store their
// failure value first, so an early return after RaiseError leaves it standing. Write, read and
// seek share the buffer's position, while peek and poke take an offset and leave it alone.
// Existence, type and alignment queries answer without raising for a missing buffer.
void F_BufferCreate(RValue& result, CInstance*, CInstance*, int, RValue* args)
{
    BuiltinResult_Real(result, -1);
    int32_t size = ZyGetInt32(args, 0);
    int32_t type = ZyGetInt32(args, 1);
    int32_t alignment = ZyGetInt32(args, 2);
    // IBuffer's constructor would quietly make an empty buffer for such a size, so the range is
    // checked here to raise an error instead.
    if (size < 0 || size > BUFFER_MAX_SIZE) {
        RaiseError("buffer_create: Illegal size %d", size);
        return;
    }
    // A value in range need not be a power of two: the constructor rounds it up, so 24 becomes 32.
    if (alignment < 1 || alignment > 1024) {
        RaiseError("buffer_create: Illegal alignment size %d", alignment);
        return;
    }
    BuiltinResult_Real(result, Buffer_New(size, type, alignment));
}

// An id without a buffer is ignored silently, so deleting the same id twice does nothing the
// second time.
void F_BufferDelete(RValue&, CInstance*, CInstance*, int, RValue* args)
{
    IBuffer* buffer = Buffer_Get(ZyGetInt32(args, 0));
    if (!buffer)
        return;
    // Sounds and pending loads read the bytes in place, so the delete is refused and the buffer
    // keeps its slot until they have finished.
    if (buffer->m_asyncUserCount > 0) {
        RaiseError("Cannot delete buffer, it's in use by %d others", buffer->m_asyncUserCount);
        return;
    }
    Buffer_Free(ZyGetInt32(args, 0));
}

void F_BufferWriteValue(RValue& result, CInstance*, CInstance*, int, RValue* args)
{
    // A bad id keeps this -1; otherwise the script gets Write's status, 0 or a negative code.
    BuiltinResult_Real(result, -1);
    if (IBuffer* buffer = Buffer_GetOrError(ZyGetInt32(args, 0)))
        BuiltinResult_Real(result, buffer->Write(ZyGetInt32(args, 1), &args[2]));
}

void F_BufferRead(RValue& result, CInstance*, CInstance*, int, RValue* args)
{
    BuiltinResult_Real(result, 0);
    IBuffer* buffer = Buffer_GetOrError(ZyGetInt32(args, 0));
    if (!buffer)
        return;
    int32_t status = buffer->Read(ZyGetInt32(args, 1), &result);
    // Both tests are needed: a stored -3.0 that is read properly equals the marker too, but comes
    // with status 0 and is returned as it is.
    if (status < 0 && RValue_Kind(&result) == VALUE_REAL && result.real == BUFFER_READ_FAILED) {
        BuiltinResult_Real(result, 0);
        RaiseError("Attempting to read from outside the buffer, returning 0");
    }
}

// The value goes on unconverted because the type argument decides its encoding. Nothing grows, and
// no status reaches the script.
void F_BufferPoke(RValue&, CInstance*, CInstance*, int, RValue* args)
{
    if (IBuffer* buffer = Buffer_GetOrError(ZyGetInt32(args, 0)))
        buffer->Poke(ZyGetInt32(args, 1), ZyGetInt32(args, 2), &args[3]);
}

void F_BufferPeek(RValue& result, CInstance*, CInstance*, int, RValue* args)
{
    // The old value is released before its fields are overwritten. A failed Peek leaves its output
    // alone, so the script then sees undefined, not a number.
    RValue_Release(&result);
    result.v64 = 0;
    result.flags = 0;
    result.kind = VALUE_UNDEFINED;
    if (IBuffer* buffer = Buffer_GetOrError(ZyGetInt32(args, 0)))
        buffer->Peek(ZyGetInt32(args, 1), ZyGetInt32(args, 2), &result);
}

void F_BufferSeek(RValue& result, CInstance*, CInstance*, int, RValue* args)
{
    BuiltinResult_Real(result, -1);
    if (IBuffer* buffer = Buffer_GetOrError(ZyGetInt32(args, 0)))
        BuiltinResult_Real(result, buffer->Seek(ZyGetInt32(args, 1), ZyGetInt32(args, 2)));
}

void F_BufferCopy(RValue& result, CInstance*, CInstance*, int, RValue* args)
{
    // The result stays 0 even after a copy, as the end offset that Copy returns is not passed on.
    BuiltinResult_Real(result, 0);
    int32_t sourceId = ZyGetInt32(args, 0);
    int32_t destId = ZyGetInt32(args, 3);
    // Buffer_Get stays silent, which lets the errors say whether the source or the destination is
    // missing.
    IBuffer* source = Buffer_Get(sourceId);
    if (!source) {
        RaiseError("Illegal Source Buffer Index %d", sourceId);
        return;
    }
    IBuffer* dest = Buffer_Get(destId);
    if (!dest) {
        RaiseError("Illegal Destination Buffer Index %d", destId);
        return;
    }
    if (sourceId == destId) {
        RaiseError("Source and Destination buffers can't be the same");
        return;
    }
    source->Copy(ZyGetInt32(args, 1), ZyGetInt32(args, 2), dest, ZyGetInt32(args, 4));
}

// The buffer of an id given as a number, text, integer or bool, silently; null for any other kind.
static IBuffer* Buffer_QuietGet(const RValue* args)
{
    // The kind is tested before the conversion, so an undefined or array argument counts as no
    // buffer and never reaches ZyGetInt32.
    switch (RValue_Kind(&args[0])) {
    case VALUE_REAL:
    case VALUE_STRING:
    case VALUE_INT32:
    case VALUE_INT64:
    case VALUE_BOOL: return Buffer_Get(ZyGetInt32(args, 0));
    default: return nullptr;
    }
}

void F_BufferExists(RValue& result, CInstance*, CInstance*, int, RValue* args)
{
    BuiltinResult_Bool(result, Buffer_QuietGet(args) != nullptr);
}

// Kind 0 is a fixed buffer, so a missing one has to be told apart by -1.
void F_BufferGetType(RValue& result, CInstance*, CInstance*, int, RValue* args)
{
    IBuffer* buffer = Buffer_QuietGet(args);
    BuiltinResult_Real(result, buffer ? buffer->m_type : -1);
}

// Gives the alignment in use, not the one asked for: a buffer created with 3 reports 4.
void F_BufferGetAlignment(RValue& result, CInstance*, CInstance*, int, RValue* args)
{
    IBuffer* buffer = Buffer_QuietGet(args);
    BuiltinResult_Real(result, buffer ? buffer->m_alignment : -1);
}

// Scripts pass offset, type, value and size, but Fill wants the size second, hence the crossed
// indexes.
void F_BufferFill(RValue&, CInstance*, CInstance*, int, RValue* args)
{
    if (IBuffer* buffer = Buffer_GetOrError(ZyGetInt32(args, 0)))
        buffer->Fill(ZyGetInt32(args, 1), ZyGetInt32(args, 4), ZyGetInt32(args, 2), &args[3], -1, true);
}

// This is the whole size, including bytes that were never written, not the used size.
void F_BufferGetSize(RValue& result, CInstance*, CInstance*, int, RValue* args)
{
    BuiltinResult_Real(result, -1);
    if (IBuffer* buffer = Buffer_GetOrError(ZyGetInt32(args, 0)))
        BuiltinResult_Real(result, buffer->m_size);
}

void F_BufferTell(RValue& result, CInstance*, CInstance*, int, RValue* args)
{
    BuiltinResult_Real(result, -1);
    if (IBuffer* buffer = Buffer_GetOrError(ZyGetInt32(args, 0)))
        BuiltinResult_Real(result, buffer->m_position);
}

void F_BufferResize(RValue&, CInstance*, CInstance*, int, RValue* args)
{
    IBuffer* buffer = Buffer_GetOrError(ZyGetInt32(args, 0));
    if (!buffer)
        return;
    int32_t size = ZyGetInt32(args, 1);
    // Resize answers such sizes only with false, which is not looked at here, so the error has to
    // come first.
    if (size < 0 || size > BUFFER_MAX_SIZE) {
        RaiseError("buffer_resize: Illegal size %d", size);
        return;
    }
    buffer->Resize(size);
}

// Works from the type alone: 2 for BUFFER_F16, 8 for BUFFER_U64, and 0 for strings, texts and
// unknown types.
void F_BufferSizeof(RValue& result, CInstance*, CInstance*, int, RValue* args)
{
    BuiltinResult_Real(result, Buffer_SizeOf(ZyGetInt32(args, 0)));
}

void F_BufferGetAddress(RValue& result, CInstance*, CInstance*, int, RValue* args)
{
    IBuffer* buffer = Buffer_GetOrError(ZyGetInt32(args, 0));
    if (!buffer)
        return;
    // The script gets the address of the live bytes, not a copy, and is not counted as a user. The
    // address holds only until the buffer is deleted or its block replaced.
    RValue_Release(&result);
    result.ptr = buffer->m_data;
    result.flags = 0;
    result.kind = VALUE_PTR;
}
