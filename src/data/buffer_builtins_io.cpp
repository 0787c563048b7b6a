// The buffer builtins that move bytes in and out: files, digests, Base64 and compression.
#include "core/builtin_record.h"
#include "core/console.h"
#include "core/memory_manager.h"
#include "core/rvalue.h"
#include "data/async_save_load.h"
#include "data/buffer.h"
#include "data/buffer_builtins.h"
#include "data/builtin_result.h"
#include "script/runtime_error.h"

// 0 when the file was written, -1 when the write failed.
void F_BufferSave(RValue& result, CInstance*, CInstance*, int, RValue* args)
{
    BuiltinResult_Real(result, 0);
    // The file receives bytes of the used region, so space that was allocated but never written is
    // left out.
    if (IBuffer* buffer = Buffer_GetOrError(ZyGetInt32(args, 0)))
        BuiltinResult_Real(result, buffer->Save(ZyGetString(args, 1), 0, -1) ? 0 : -1);
}

// Saves the part given by offset and count. Save's outcome is dropped, so the script gets no
// status.
void F_BufferSaveExt(RValue&, CInstance*, CInstance*, int, RValue* args)
{
    if (IBuffer* buffer = Buffer_GetOrError(ZyGetInt32(args, 0)))
        buffer->Save(ZyGetString(args, 1), ZyGetInt32(args, 2), ZyGetInt32(args, 3));
}

// The buffer takes a slot only once the file is in, so a failed load leaves the table as it was.
void F_BufferLoad(RValue& result, CInstance*, CInstance*, int, RValue* args)
{
    BuiltinResult_Real(result, -1);
    const char* name = ZyGetString(args, 0);
    // The buffer starts without a block and grows to whatever size the load needs.
    IBuffer* buffer = Buffer_MakeEmpty();
    if (!buffer->Load(name, 0, -1, 0)) {
        // There is no id yet, so the buffer is ended directly and not through Buffer_Free. A
        // failed load is logged, not raised; the script recognises it by the -1.
        Buffer_Destroy(buffer);
        // A null name is replaced because formatting a null pointer with %s is undefined.
        g_pLogConsole->Output("ERROR!!! :: Failed to open file: %s for buffer_load()\n", name ? name : "");
        return;
    }
    BuiltinResult_Real(result, Buffer_Adopt(buffer));
}

// Loads into an existing buffer, reading from the start of the file and placing the bytes at the
// given offset.
void F_BufferLoadExt(RValue&, CInstance*, CInstance*, int, RValue* args)
{
    if (IBuffer* buffer = Buffer_GetOrError(ZyGetInt32(args, 0)))
        buffer->Load(ZyGetString(args, 1), 0, -1, ZyGetInt32(args, 2));
}

// The arguments after the name are the offset in the file, the byte count and the offset in the
// buffer, in that order.
void F_BufferLoadPartial(RValue&, CInstance*, CInstance*, int, RValue* args)
{
    if (IBuffer* buffer = Buffer_GetOrError(ZyGetInt32(args, 0)))
        buffer->Load(ZyGetString(args, 1), ZyGetInt32(args, 2), ZyGetInt32(args, 3), ZyGetInt32(args, 4));
}

// The asynchronous saves and loads give a request id, or -1 inside a group.
void F_BufferSaveAsync(RValue& result, CInstance*, CInstance*, int, RValue* args)
{
    BuiltinResult_Real(result, -1);
    // The id is passed on as a number; no buffer is looked up here.
    int32_t id = AsyncSaveLoad_Save(ZyGetInt32(args, 0), ZyGetString(args, 1), ZyGetInt32(args, 2), ZyGetInt32(args, 3));
    BuiltinResult_Real(result, id);
}

// A pending load counts as a user of the buffer, so F_BufferDelete refuses the buffer until the
// load is done.
void F_BufferLoadAsync(RValue& result, CInstance*, CInstance*, int, RValue* args)
{
    BuiltinResult_Real(result, -1);
    int32_t id = AsyncSaveLoad_Load(ZyGetInt32(args, 0), ZyGetString(args, 1), ZyGetInt32(args, 2), ZyGetInt32(args, 3));
    BuiltinResult_Real(result, id);
}

// Opens a group. Saves and loads requested from here on give -1 until F_BufferAsyncGroupEnd, whose
// own result then stands for the group.
void F_BufferAsyncGroupBegin(RValue&, CInstance*, CInstance*, int, RValue* args)
{
    AsyncSaveLoad_GroupBegin(ZyGetString(args, 0));
}

void F_BufferAsyncGroupEnd(RValue& result, CInstance*, CInstance*, int, RValue*)
{
    BuiltinResult_Real(result, -1);
    BuiltinResult_Real(result, AsyncSaveLoad_GroupEnd());
}

void F_BufferAsyncGroupOption(RValue& result, CInstance*, CInstance*, int, RValue* args)
{
    BuiltinResult_Real(result, 0);
    // The whole array goes along with index 1, so the callee reads the option's value itself, in
    // whatever kind the script passed.
    BuiltinResult_Real(result, AsyncSaveLoad_GroupOption(ZyGetString(args, 0), args, 1));
}

// Digests cover the whole size, unlike saves and Base64, which stop at the used size. Bytes never
// written therefore change the digest.
void F_BufferMD5(RValue& result, CInstance*, CInstance*, int, RValue* args)
{
    if (IBuffer* buffer = Buffer_GetOrError(ZyGetInt32(args, 0)))
        buffer->MD5(&result, ZyGetInt32(args, 1), ZyGetInt32(args, 2));
}

// In a wrap buffer of 16 bytes, offset 12 and count 8 take bytes 12 to 15 and then 0 to 3.
void F_BufferSHA1(RValue& result, CInstance*, CInstance*, int, RValue* args)
{
    if (IBuffer* buffer = Buffer_GetOrError(ZyGetInt32(args, 0)))
        buffer->SHA1(&result, ZyGetInt32(args, 1), ZyGetInt32(args, 2));
}

// No failure value is stored first, so after a bad id the result is as the caller passed it.
void F_BufferCRC32(RValue& result, CInstance*, CInstance*, int, RValue* args)
{
    if (IBuffer* buffer = Buffer_GetOrError(ZyGetInt32(args, 0)))
        buffer->CRC32(&result, ZyGetInt32(args, 1), ZyGetInt32(args, 2));
}

// Encodes from the used region, so a larger allocation adds nothing to the text.
void F_BufferBase64Encode(RValue& result, CInstance*, CInstance*, int, RValue* args)
{
    if (IBuffer* buffer = Buffer_GetOrError(ZyGetInt32(args, 0)))
        buffer->Base64Encode(&result, ZyGetInt32(args, 1), ZyGetInt32(args, 2));
}

void F_BufferBase64Decode(RValue& result, CInstance*, CInstance*, int, RValue* args)
{
    BuiltinResult_Real(result, -1);
    const char* text = ZyGetString(args, 0);
    IBuffer* buffer = Buffer_MakeEmpty();
    // As in F_BufferLoad, the buffer joins the table only after the decoding succeeded; a failure
    // costs no slot and gives -1.
    if (!buffer->Base64Decode(text, 0, -1)) {
        Buffer_Destroy(buffer);
        return;
    }
    BuiltinResult_Real(result, Buffer_Adopt(buffer));
}

// Decodes into an existing buffer at the given offset, and the script is not told whether it
// worked.
void F_BufferBase64DecodeExt(RValue&, CInstance*, CInstance*, int, RValue* args)
{
    if (IBuffer* buffer = Buffer_GetOrError(ZyGetInt32(args, 0)))
        buffer->Base64Decode(ZyGetString(args, 1), ZyGetInt32(args, 2), -1);
}

// The new buffer has the source's kind and alignment and owns the block.
static void Buffer_ResultFromBlock(RValue& result, const IBuffer* source, uint8_t* block, int32_t length)
{
    // The caller has already stored -1, which stays the result here and for an empty block.
    if (!block)
        return;
    if (length <= 0) {
        // The block belongs to this function until a buffer takes it over, so it must be freed
        // even when it holds nothing.
        MemoryManager::Free(block);
        return;
    }
    // Ownership passes with the call, so the block must not be touched afterwards: most kinds use
    // it in place, while a fast buffer copies the bytes and frees it.
    BuiltinResult_Real(result, Buffer_CreateFromData(block, length, true, source->m_type, source->m_alignment));
}

void F_BufferCompress(RValue& result, CInstance*, CInstance*, int, RValue* args)
{
    BuiltinResult_Real(result, -1);
    IBuffer* buffer = Buffer_Get(ZyGetInt32(args, 0));
    if (!buffer) {
        RaiseError("Error in buffer_compress(): Illegal Buffer Index");
        return;
    }
    // Starting from 0 means a block that came back without a length would be freed and not
    // adopted.
    int32_t length = 0;
    uint8_t* block = buffer->Compress(ZyGetInt32(args, 1), ZyGetInt32(args, 2), &length);
    Buffer_ResultFromBlock(result, buffer, block, length);
}

void F_BufferDecompress(RValue& result, CInstance*, CInstance*, int, RValue* args)
{
    BuiltinResult_Real(result, -1);
    IBuffer* buffer = Buffer_Get(ZyGetInt32(args, 0));
    if (!buffer) {
        RaiseError("Error in buffer_decompress(): Illegal Buffer Index");
        return;
    }
    int32_t length = 0;
    // Takes no region arguments. Output is limited to 256 << 20, or 268435456 bytes; null past
    // that leaves the result at -1.
    uint8_t* block = buffer->Decompress(&length);
    // The source buffer only lends its kind and alignment and keeps its own slot and bytes.
    Buffer_ResultFromBlock(result, buffer, block, length);
}
