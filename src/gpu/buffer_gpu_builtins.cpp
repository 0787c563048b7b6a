// The byte-buffer operations and builtins that reach into graphics: surface pixels in and out of a
// buffer, and vertex-buffer bytes copied into one; and their rows.
#include "core/builtin_record.h"
#include "core/memory_manager.h"
#include "core/rvalue.h"
#include "data/buffer.h"
#include "data/builtin_result.h"
#include "gpu/buffer_gpu_builtins.h"
#include "gpu/gpu_setup.h"
#include "gpu/graphics.h"
#include "gpu/texture_page.h"
#include "gpu/vertex_buffer.h"
#include "gpu/vertex_format.h"
#include "script/builtin_table.h"
#include "script/runtime_error.h"

// Moves raw bytes between script buffers and the graphics side. Each builtin stores its default
// result first, so an early return after a failed check leaves a defined value. The surface
// builtins resolve both handles in BufferSurface_Args and then call the IBuffer methods, which
// count 4 bytes per pixel. The vertex builtins go through VertexSource_Check, which fills a
// VertexSource with a count of whole vertices and may be relied on only when it returned true. The
// requested range is then cut to that count before the copy.
static GLTexture* Surface_Texture(int32_t surface)
{
    CSurface* record = Surface_Get(surface);
    return record ? Texture_GetGLTexture(record->texturePage) : nullptr;
}

// A missing surface texture, a side of 0 or a failed read returns early and leaves the buffer as
// it was.
void IBuffer::GetSurface(int32_t surface)
{
    int32_t w = Surface_GetWidth(surface), h = Surface_GetHeight(surface);
    GLTexture* texture = Surface_Texture(surface);
    if (!texture || w <= 0 || h <= 0)
        return;
    uint8_t* pixels = GLTexture_ReadTargetPixels(texture, 0, 0, w, h);
    if (!pixels)
        return;
    // Row by row, so a kind that cannot take a whole row drops that row and the ones after it alone.
    for (int32_t row = 0; row < h; row++)
        WriteArray(BUFFER_U8, pixels + size_t(row) * size_t(w) * 4, w * 4);
    // The block read back belongs to this method, so it is freed here once the rows are written.
    MemoryManager::Free(pixels);
}

// Uploads the whole surface or nothing. It reads from m_data at the given offset, so the buffer's
// current position plays no part.
void IBuffer::SetSurface(int32_t surface, int32_t offset)
{
    int32_t w = Surface_GetWidth(surface), h = Surface_GetHeight(surface);
    GLTexture* texture = Surface_Texture(surface);
    if (!texture || w <= 0 || h <= 0 || offset < 0 || !m_data)
        return;
    // Worked out in 64 bits so that large sides cannot wrap. A 100 × 50 surface takes 20000 bytes,
    // so with offset 16 the buffer must hold at least 20016.
    if (int64_t(w) * int64_t(h) * 4 + offset > m_size)
        return;
    GLTexture_WritePixels(m_data + offset, texture, 0, 0, w, h);
}

// The buffer and the surface of a surface builtin, each checked with its own message; null for either
// when a check failed.
static IBuffer* BufferSurface_Args(RValue* args, int32_t* surface)
{
    IBuffer* buffer = Buffer_GetOrError(ZyGetInt32(args, 0));
    if (!buffer)
        return nullptr;
    *surface = ZyGetInt32(args, 1);
    // Checked after the buffer, so when both handles are bad only the buffer's error is reached.
    if (!Surface_Exists(*surface)) {
        RaiseError("surface does not exist %d", *surface);
        return nullptr;
    }
    return buffer;
}

void F_BufferGetSurface(RValue& result, CInstance*, CInstance*, int, RValue* args)
{
    BuiltinResult_Real(result, 0);
    int32_t surface = -1;
    if (IBuffer* buffer = BufferSurface_Args(args, &surface)) {
        // GetSurface writes from the current position, so the script's offset has to be applied by
        // this seek first.
        buffer->Seek(BUFFER_SEEK_START, ZyGetInt32(args, 2));
        buffer->GetSurface(surface);
    }
}

void F_BufferSetSurface(RValue& result, CInstance*, CInstance*, int, RValue* args)
{
    BuiltinResult_Real(result, 0);
    int32_t surface = -1;
    if (IBuffer* buffer = BufferSurface_Args(args, &surface))
        buffer->SetSurface(surface, ZyGetInt32(args, 2));
}

// The three vertex-buffer builtins share their checks and differ in which apply and in their prefixes.
enum VertexCopyKind { VERTEX_COPY_WHOLE, VERTEX_COPY_RANGE, VERTEX_COPY_INTO };

// A borrowed view of a vertex buffer's memory: data is not copied or owned, so it must be used
// before that vertex buffer changes. count holds whole vertices, stride the bytes of one.
struct VertexSource {
    const uint8_t* data;
    int32_t stride;
    int32_t count;
};

// Runs the checks in their order, raising the first that fails; true with the source filled in.
static bool VertexSource_Check(VertexCopyKind kind, int32_t vertexBuffer, int32_t alignment, int32_t first,
    int32_t wanted, VertexSource* out)
{
    // Indexed by VertexCopyKind, so the order here must follow the enum's.
    static const char* const prefixes[] = {"buffer_create_from_vertex_buffer", "buffer_create_from_vertex_buffer_ext",
        "buffer_copy_from_vertex_buffer"};
    const char* prefix = prefixes[kind];
    // Picks the wording of the messages, and limits the alignment check to the builtins that make
    // a buffer.
    bool creates = kind != VERTEX_COPY_INTO;
    VertexBuffer* buffer = VertexBuffer_Get(vertexBuffer);
    if (!buffer) {
        if (creates)
            RaiseError("%s: Specified vertex buffer doesn't exist.", prefix);
        else
            RaiseError("%s: Illegal Vertex Buffer Index", prefix);
        return false;
    }
    // Copying needs the vertex bytes in data; a buffer that is frozen or has none is refused
    // before anything reads them.
    if (buffer->frozen || !buffer->data) {
        if (creates)
            RaiseError("%s: Can't create buffer from frozen vertex buffer.", prefix);
        else
            RaiseError("%s: Can't copy from frozen vertex buffer.", prefix);
        return false;
    }
    if (buffer->vertexCount <= 0 || buffer->format == VERTEX_FORMAT_NONE) {
        if (creates)
            RaiseError("%s: Can't create buffer from empty vertex buffer.", prefix);
        else
            RaiseError("%s: Can't copy from empty vertex buffer.", prefix);
        return false;
    }
    if (creates && (alignment < 1 || alignment > 1024)) {
        RaiseError("%s: Illegal alignment size", prefix);
        return false;
    }
    // The whole-buffer builtin passes 0 for both values, which these checks would reject.
    if (kind != VERTEX_COPY_WHOLE) {
        if (wanted < 1) {
            RaiseError("%s: Specified number of verts invalid.", prefix);
            return false;
        }
        // Compared with vertexCount, not with the vertices written, so a start that passes can
        // still lie beyond the final count. The callers handle that when they work out n.
        if (first < 0 || first >= buffer->vertexCount) {
            RaiseError("%s: Specified start vertex out of range.", prefix);
            return false;
        }
    }
    // The plain builtin checks the format here too: without one there is no vertex size to copy by.
    VertexFormat* format = VertexFormat_Find(buffer->format);
    if (!format || format->stride <= 0) {
        RaiseError("%s: vertex format is invalid.", prefix);
        return false;
    }
    // Only whole vertices that were written are copied.
    int64_t written = int64_t(buffer->cursor / uint64_t(format->stride));
    // With 100 bytes written and a stride of 24, written is 100 / 24 = 4; a vertexCount of 6 is
    // then cut to 4.
    int64_t count = buffer->vertexCount < written ? buffer->vertexCount : written;
    if (int64_t(format->stride) * count > BUFFER_MAX_SIZE)
        count = BUFFER_MAX_SIZE / format->stride;
    out->data = buffer->data;
    out->stride = format->stride;
    out->count = int32_t(count);
    return true;
}

// The vertices [first, first + n) of the source, n := min(wanted, count - first), in a new buffer.
static void VertexSource_NewBuffer(RValue& result, VertexCopyKind kind, const VertexSource& source, int32_t type,
    int32_t alignment, int32_t first, int32_t wanted)
{
    // In range mode this can be negative: 4 written vertices and first = 6 give -2, which the
    // clamp below turns into 0.
    int64_t n = kind == VERTEX_COPY_WHOLE ? source.count : int64_t(source.count) - first;
    if (kind != VERTEX_COPY_WHOLE && wanted < n)
        n = wanted;
    if (n < 0)
        n = 0;
    int32_t bytes = int32_t(n * source.stride);
    int32_t id = Buffer_New(bytes, type, alignment);
    // Stored before the lookup, so if that fails the result is whatever Buffer_New returned, not
    // the -1 set by the builtin.
    BuiltinResult_Real(result, id);
    IBuffer* buffer = Buffer_Get(id);
    if (!buffer) {
        if (kind == VERTEX_COPY_WHOLE)
            RaiseError("buffer_create_from_vertex_buffer: Error occurred created buffer");
        else
            RaiseError("buffer_create_from_vertex_buffer_ext: Error occurred creating buffer");
        return;
    }
    int32_t sourceLength = int32_t(int64_t(source.count) * source.stride);
    // The new buffer was requested with exactly this many bytes, so the copy starts at 0 with
    // growing and wrapping both off.
    IBuffer_CopyMemory(buffer, source.data, sourceLength, int32_t(int64_t(first) * source.stride), bytes, 0, false,
        false, false);
}

void F_BufferCreateFromVertexBuffer(RValue& result, CInstance*, CInstance*, int, RValue* args)
{
    BuiltinResult_Real(result, -1);
    int32_t alignment = ZyGetInt32(args, 2);
    VertexSource source;
    if (VertexSource_Check(VERTEX_COPY_WHOLE, ZyGetInt32(args, 0), alignment, 0, 0, &source))
        VertexSource_NewBuffer(result, VERTEX_COPY_WHOLE, source, ZyGetInt32(args, 1), alignment, 0, 0);
}

// The result stays -1 when a check fails. Unlike the plain builtin, this one takes a start vertex
// and a count, and a count past the end is shortened instead of refused.
void F_BufferCreateFromVertexBufferExt(RValue& result, CInstance*, CInstance*, int, RValue* args)
{
    BuiltinResult_Real(result, -1);
    int32_t alignment = ZyGetInt32(args, 2);
    int32_t first = ZyGetInt32(args, 3), wanted = ZyGetInt32(args, 4);
    VertexSource source;
    if (VertexSource_Check(VERTEX_COPY_RANGE, ZyGetInt32(args, 0), alignment, first, wanted, &source))
        VertexSource_NewBuffer(result, VERTEX_COPY_RANGE, source, ZyGetInt32(args, 1), alignment, first, wanted);
}

void F_BufferCopyFromVertexBuffer(RValue& result, CInstance*, CInstance*, int, RValue* args)
{
    BuiltinResult_Real(result, 0);
    int32_t first = ZyGetInt32(args, 1), wanted = ZyGetInt32(args, 2);
    VertexSource source;
    // The alignment of 1 only fills the parameter, as the check ignores it for this kind.
    if (!VertexSource_Check(VERTEX_COPY_INTO, ZyGetInt32(args, 0), 1, first, wanted, &source))
        return;
    // Looked up after the source checks, so a bad vertex buffer is reported ahead of a bad
    // destination.
    IBuffer* destination = Buffer_Get(ZyGetInt32(args, 3));
    if (!destination) {
        RaiseError("buffer_copy_from_vertex_buffer: Illegal Destination Buffer Index");
        return;
    }
    // The same cut as for a new buffer: 10 vertices, first = 8 and wanted = 5 leave 2.
    int64_t n = int64_t(source.count) - first;
    if (wanted < n)
        n = wanted;
    if (n <= 0)
        return;
    int32_t sourceLength = int32_t(int64_t(source.count) * source.stride);
    // A destination of size 0 has no room for a single vertex, so it may grow whatever its type.
    bool grow = destination->m_type == BUFFER_GROW || destination->m_size == 0;
    IBuffer_CopyMemory(destination, source.data, sourceLength, int32_t(int64_t(first) * source.stride),
        int32_t(n * source.stride), ZyGetInt32(args, 4), grow, destination->m_type == BUFFER_WRAP, false);
}

// The number in each row covers the highest argument index its builtin reads: 3 for indices 0 to
// 2, 5 for indices 0 to 4.
void BufferGpu_RegisterFunctions()
{
    Code_Function_Add("buffer_get_surface", F_BufferGetSurface, 3, false);
    Code_Function_Add("buffer_set_surface", F_BufferSetSurface, 3, false);
    Code_Function_Add("buffer_create_from_vertex_buffer", F_BufferCreateFromVertexBuffer, 3, false);
    Code_Function_Add("buffer_create_from_vertex_buffer_ext", F_BufferCreateFromVertexBufferExt, 5, false);
    Code_Function_Add("buffer_copy_from_vertex_buffer", F_BufferCopyFromVertexBuffer, 5, false);
}
