// Vertex buffers: the table, growth, freezing into GL buffer objects and submission.
#include "gpu/vertex_buffer.h"

#include <cstring>

#include "core/console.h"
#include "core/memory_manager.h"
#include "gpu/gl_api.h"
#include "gpu/gpu_setup.h"
#include "gpu/graphics.h"
#include "gpu/texture_page.h"
#include "gpu/vertex_format.h"

// Stores vertex data under integer indices and draws it by one of two routes. An ordinary buffer
// keeps its bytes in memory, and VertexBuffer_Submit copies them into the batch, cut into pieces
// when they exceed its limits. VertexBuffer_Freeze moves the bytes into a GL buffer object and
// frees the memory block, after which drawing goes straight from GL. A null data pointer therefore
// marks a buffer that can no longer grow or be frozen again. The table holds pointers, so a buffer
// stays at its address when the table is enlarged, and a null slot is a free index.
struct VertexBufferTable {
    VertexBuffer** slots;
    int32_t capacity;
};

static VertexBufferTable s_VertexBuffers;

VertexBuffer* VertexBuffer_Get(int32_t index)
{
    if (index < 0 || index >= s_VertexBuffers.capacity)
        return nullptr;
    return s_VertexBuffers.slots[index];
}

// Returns the lowest free index, enlarging a full table from 0 to 32 and then by doubling. After
// growth the first new slot is the old capacity.
static int32_t VertexBuffer_FreeSlot()
{
    VertexBufferTable& t = s_VertexBuffers;
    for (int32_t i = 0; i < t.capacity; i++)
        if (t.slots[i] == nullptr)
            return i;
    int32_t old = t.capacity, capacity = old ? old * 2 : 32;
    size_t bytes = sizeof(VertexBuffer*) * size_t(capacity);
    t.slots = static_cast<VertexBuffer**>(t.slots ? MemoryManager::ReAlloc(t.slots, bytes, __FILE__, __LINE__)
                                                  : MemoryManager::Alloc(bytes, __FILE__, __LINE__, true));
    // Null means free, so the added slots must be cleared before anything searches them.
    std::memset(t.slots + old, 0, sizeof(VertexBuffer*) * size_t(capacity - old));
    t.capacity = capacity;
    return old;
}

int32_t VertexBuffer_Create(uint64_t bytes)
{
    if (bytes > VERTEX_BUFFER_MAX_BYTES)
        return -1;
    auto* b = static_cast<VertexBuffer*>(MemoryManager::Alloc(sizeof(VertexBuffer), __FILE__, __LINE__, true));
    // A request for 0 bytes still gets a one-byte block, because null data would read as frozen;
    // capacity stays 0, so the first write has to grow it.
    b->data = static_cast<uint8_t*>(MemoryManager::Alloc(size_t(bytes ? bytes : 1), __FILE__, __LINE__, true));
    b->capacity = bytes;
    b->buildingFormat = VERTEX_FORMAT_NONE;
    b->format = VERTEX_FORMAT_NONE;
    int32_t index = VertexBuffer_FreeSlot();
    s_VertexBuffers.slots[index] = b;
    return index;
}

bool Graphics_CanSubmitVertexBuffers()
{
    return true;
}

// Fills in the record even when it answers false. gl->name must be 0 or a live buffer on entry,
// since an old one is deleted before the new name is made.
bool VertexBuffer_PrepareGL(GLVertexBuffer* gl, VertexFormatId layout, int32_t count, uint32_t usage)
{
    gl->format = layout;
    int32_t stride = Graphics_LayoutStride(layout);
    if (stride <= 0) {
        g_pLogConsole->Output("Invalid vertex format: 0x%x\n", layout);
        // Keeps the stored stride positive for a layout that has none.
        stride = 1;
    }
    gl->stride = stride;
    gl->count = count;
    gl->usage = usage;
    if (!g_Graphics.ready || !g_Graphics.caps.bufferObjects)
        return false;
    VertexBuffer_DeleteGL(gl);
    GLuint name = 0;
    glGenBuffers(1, &name);
    gl->name = name;
    return name != 0;
}

bool VertexBuffer_HasGL(const GLVertexBuffer* gl)
{
    return g_Graphics.ready && g_Graphics.caps.bufferObjects && gl->name != 0;
}

void VertexBuffer_UploadGL(GLVertexBuffer* gl, const void* data, uint64_t bytes)
{
    if (!VertexBuffer_HasGL(gl))
        return;
    glBindBuffer(GL_ARRAY_BUFFER, gl->name);
    glBufferData(GL_ARRAY_BUFFER, GLsizeiptr(bytes), data, (gl->usage & 2) ? GL_STREAM_DRAW : GL_STATIC_DRAW);
    // While a buffer is bound, GL takes vertex pointers as offsets into it, so the binding must
    // not outlast the upload.
    glBindBuffer(GL_ARRAY_BUFFER, 0);
}

void VertexBuffer_DeleteGL(GLVertexBuffer* gl)
{
    if (gl->name != 0 && g_Graphics.ready) {
        GLuint name = gl->name;
        glDeleteBuffers(1, &name);
    }
    // Cleared even when graphics is down and GL cannot be called, so that VertexBuffer_HasGL stops
    // reporting it.
    gl->name = 0;
}

void VertexBuffer_DrawGL(int32_t kind, int32_t count, VertexFormatId layout, GLTexture* texture, GLVertexBuffer* gl)
{
    if (count <= 0 || !VertexBuffer_HasGL(gl))
        return;
    // Geometry queued earlier has to reach the screen before this direct draw.
    Graphics_Flush();
    GLTexture_Bind(g_ShaderSelection.baseStage, texture);
    glBindBuffer(GL_ARRAY_BUFFER, gl->name);
    // The null data pointer means offset 0 in the buffer bound above.
    Graphics_DrawBatch(kind, count, nullptr, layout);
    glBindBuffer(GL_ARRAY_BUFFER, 0);
}

// The GL object of a frozen buffer and its GL buffer go.
static void VertexBuffer_DestroyGL(VertexBuffer* b)
{
    if (b->gl == nullptr)
        return;
    VertexBuffer_DeleteGL(b->gl);
    MemoryManager::Free(b->gl);
    b->gl = nullptr;
}

bool VertexBuffer_Delete(int32_t index)
{
    VertexBuffer* b = VertexBuffer_Get(index);
    if (b == nullptr)
        return false;
    VertexBuffer_DestroyGL(b);
    MemoryManager::Free(b->data);
    MemoryManager::Free(b);
    // The index is free from here on, and a later create may hand it out for a different buffer.
    s_VertexBuffers.slots[index] = nullptr;
    return true;
}

void VertexBuffer_DeleteAll()
{
    for (int32_t i = 0; i < s_VertexBuffers.capacity; i++)
        VertexBuffer_Delete(i);
    MemoryManager::Free(s_VertexBuffers.slots);
    // Back to no slots and capacity 0, so the table can be filled afresh.
    s_VertexBuffers = VertexBufferTable{};
}

// Callers must read b->data again afterwards, as the block may move. With capacity 100, cursor 90,
// 20 more bytes and step 0, the new capacity is 100 + 50 + 20 = 170.
bool VertexBuffer_Grow(VertexBuffer* b, uint64_t bytes, uint64_t step)
{
    if (b->data == nullptr)
        return false;
    uint64_t capacity = b->capacity;
    while (capacity < b->cursor + bytes) {
        // Using bytes when step is 0 keeps the loop moving even from capacity 0. The sum stays in
        // a local, so a refusal leaves the buffer as it was.
        capacity += capacity / 2 + (step ? step : bytes);
        if (capacity > VERTEX_BUFFER_MAX_BYTES)
            return false;
    }
    if (capacity == b->capacity)
        return true;
    b->data = static_cast<uint8_t*>(MemoryManager::ReAlloc(b->data, size_t(capacity), __FILE__, __LINE__));
    // Keeps the unwritten tail zero, as in a new buffer.
    std::memset(b->data + b->capacity, 0, size_t(capacity - b->capacity));
    b->capacity = capacity;
    return true;
}

static int32_t VertexBuffer_Stride(uint32_t format)
{
    const VertexFormat* f = VertexFormat_Find(format);
    return f != nullptr ? f->stride : 0;
}

bool VertexBuffer_Freeze(VertexBuffer* b)
{
    if (b->data == nullptr)
        return false;
    auto* gl = static_cast<GLVertexBuffer*>(MemoryManager::Alloc(sizeof(GLVertexBuffer), __FILE__, __LINE__, true));
    if (!VertexBuffer_PrepareGL(gl, b->format, b->vertexCount, 0)) {
        // The data block has not been touched yet, so the buffer goes on working unfrozen.
        VertexBuffer_DeleteGL(gl);
        MemoryManager::Free(gl);
        return false;
    }
    Graphics_Flush();
    // Only whole vertices: a release-mode build may leave part of one written past them.
    uint64_t bytes = uint64_t(b->vertexCount) * uint64_t(gl->stride);
    if (bytes > b->cursor)
        bytes = b->cursor;
    // Must come before the block is freed: from then on the GL buffer holds the only copy.
    VertexBuffer_UploadGL(gl, b->data, bytes);
    b->gl = gl;
    b->frozen = true;
    MemoryManager::Free(b->data);
    b->data = nullptr;
    return true;
}

static void VertexBuffer_DrawFrozen(VertexBuffer* b, int32_t kind, GLTexture* texture)
{
    // A frozen buffer keeps no data block: once its GL buffer is gone there is nothing left to draw.
    if (b->gl != nullptr && b->gl->name == 0)
        VertexBuffer_DestroyGL(b);
    // Queued geometry goes out even when this buffer has nothing left to draw.
    Graphics_Flush();
    if (b->gl != nullptr)
        VertexBuffer_DrawGL(kind, b->vertexCount, b->gl->format, texture, b->gl);
}

// Copies vertices [first, first + n) into one batch reservation.
static void VertexBuffer_Reserve(VertexBuffer* b, int32_t kind, GLTexture* texture, int32_t stride, int32_t first,
    int32_t n)
{
    void* out = Graphics_AllocVerts(kind, texture, b->format, n);
    // The product is taken in 64 bits, as first * stride can pass the int32_t range in a large
    // buffer.
    if (out != nullptr)
        std::memcpy(out, b->data + int64_t(first) * stride, size_t(int64_t(n) * stride));
}

int32_t VertexBuffer_ChunkVertices(int32_t kind, int32_t stride)
{
    int32_t group = kind == PR_POINTLIST ? 1 : kind == PR_LINELIST ? 2 : kind == PR_TRIANGLELIST ? 3 : 0;
    if (group == 0 || stride <= 0)
        return 0;
    const int32_t maxVerts = Graphics_GetMaxVerts(), maxBytes = Graphics_GetMaxBatchBytes();
    int32_t chunk = maxBytes / stride < maxVerts ? maxBytes / stride : maxVerts;
    // Rounds down to whole primitives so that none is split between two batches. With room for 50
    // vertices, a triangle list gets 48. Limits too small for one primitive give 0.
    return chunk - chunk % group;
}

bool VertexBuffer_Submit(VertexBuffer* b, int32_t kind, GLTexture* texture)
{
    // Comes before the format check, since a frozen buffer draws with the layout stored in its GL
    // record.
    if (b->frozen) {
        VertexBuffer_DrawFrozen(b, kind, texture);
        return true;
    }
    int32_t stride = VertexBuffer_Stride(b->format);
    if (stride <= 0)
        return false;
    // Release-mode writers may count vertices their bytes do not fill; never read past the block.
    int64_t n = b->vertexCount, whole = int64_t(b->capacity / uint64_t(stride));
    if (n > whole)
        n = whole;
    // An empty buffer counts as submitted; false is kept for a format without a stride.
    if (n <= 0 || b->data == nullptr)
        return true;
    const int32_t maxVerts = Graphics_GetMaxVerts(), maxBytes = Graphics_GetMaxBatchBytes();
    if (n < maxVerts && int64_t(n) * stride < maxBytes) {
        VertexBuffer_Reserve(b, kind, texture, stride, 0, int32_t(n));
        return true;
    }
    int32_t chunk = VertexBuffer_ChunkVertices(kind, stride);
    if (chunk <= 0)
        return true; // strips and fans cannot be cut into batches
    // The last piece takes what remains: 100 vertices in chunks of 48 go out as 48, 48 and 4.
    for (int32_t first = 0; first < n; first += chunk)
        VertexBuffer_Reserve(b, kind, texture, stride, first, n - first < chunk ? int32_t(n - first) : chunk);
    return true;
}

// The buffers keep their indices. Frozen ones stay frozen with neither data nor GL record, so
// submitting them succeeds and draws nothing.
void VertexBuffer_ReleaseAllGL()
{
    for (int32_t i = 0; i < s_VertexBuffers.capacity; i++)
        if (VertexBuffer* b = s_VertexBuffers.slots[i])
            VertexBuffer_DestroyGL(b);
}
