// The primitive batch: reservations, strip joining, flushing and the one draw call per batch.
#include "gpu/batch.h"

#include "gpu/gl_api.h"

#include <cstring>

#include "core/console.h"
#include "core/memory_manager.h"
#include "gpu/graphics.h"
#include "gpu/shader_manager.h"
#include "gpu/texture_page.h"
#include "gpu/vertex_format.h"

// Gathers vertices in one memory block so that reservations sharing kind, texture, layout and
// state go out in a single draw call. Graphics_AllocVerts reserves room in g_Batch and the caller
// fills it afterwards; a change of any of these, or a full batch, flushes first. A flush draws the
// batch, then applies the pending state and shader changes. A kind of -1 means no batch is open. A
// returned pointer must be filled before the next reservation or flush, which may move, reuse or
// draw the memory.
constexpr int32_t MAX_VERTS = 16384;
// 36 bytes is the largest built-in vertex, so MAX_VERTS vertices of each built-in layout fit in
// these 589824 bytes.
constexpr int32_t MAX_BATCH_BYTES = 16384 * 36;
constexpr int32_t BATCH_MARGIN = 3; // joining vertices of a triangle strip

Batch g_Batch = {nullptr, 0, 0, -1, nullptr, 0, 0, 0, 0, 0};
BatchCalls g_BatchCalls;

int32_t Graphics_GetMaxVerts()
{
    return MAX_VERTS;
}

int32_t Graphics_GetMaxBatchBytes()
{
    return MAX_BATCH_BYTES;
}

// A built-in layout's id is its vertex size in bytes. User formats are looked up, and an unknown
// one gives 0, which Graphics_AllocVerts refuses.
int32_t Graphics_LayoutStride(VertexFormatId layout)
{
    if (!(layout & VERTEX_FORMAT_USER))
        return int32_t(layout);
    const VertexFormat* f = VertexFormat_Find(layout);
    return f != nullptr ? f->stride : 0;
}

static uint32_t Graphics_Mode(int32_t kind)
{
    switch (kind) {
    case PR_POINTLIST: return GL_POINTS;
    case PR_LINELIST: return GL_LINES;
    case PR_LINESTRIP: return GL_LINE_STRIP;
    case PR_TRIANGLESTRIP: return GL_TRIANGLE_STRIP;
    case PR_TRIANGLEFAN: return GL_TRIANGLE_FAN;
    default: return GL_TRIANGLES;
    }
}

// Grows the vertex memory to `bytes` at first, later to the next power of two of `bytes`, keeping
// its contents.
static void Graphics_GrowBatch(int64_t bytes)
{
    Batch& b = g_Batch;
    int64_t capacity = bytes;
    // A first request is taken as it is; a later one for 608000 bytes gives 1048576.
    if (b.memory != nullptr) {
        capacity = 1;
        while (capacity < bytes)
            capacity *= 2;
    }
    b.memory = static_cast<uint8_t*>(b.memory != nullptr
            ? MemoryManager::ReAlloc(b.memory, size_t(capacity), __FILE__, __LINE__)
            : MemoryManager::Alloc(size_t(capacity), __FILE__, __LINE__, false));
    b.capacityBytes = capacity;
    b.capacityVerts = b.stride > 0 ? int32_t(capacity / b.stride) : 0;
}

static void Graphics_CopyVertex(int32_t to, int32_t from)
{
    Batch& b = g_Batch;
    // Graphics_ReleaseVerts may have taken back the vertices behind a join, so a copy from or to
    // beyond the count is skipped.
    if (from < 0 || from >= b.count || to < 0 || to >= b.count)
        return;
    std::memcpy(b.memory + int64_t(to) * b.stride, b.memory + int64_t(from) * b.stride, size_t(b.stride));
}

// Degenerate triangles between the strip ending at the join position and the one after it.
static void Graphics_FillJoin()
{
    // After a strip of 4, j is 4: slot 4 repeats vertex 3 and slot 5 repeats vertex 6, the first
    // of the new strip. After a strip of 5, slot 5 repeats vertex 4, and slots 6 and 7 repeat
    // vertex 8. The new strip thus starts at an even index, which keeps the winding of its
    // triangles.
    int32_t j = g_Batch.joinPosition;
    Graphics_CopyVertex(j, j - 1);
    if (j & 1) {
        Graphics_CopyVertex(j + 1, j + 3);
        Graphics_CopyVertex(j + 2, j + 3);
    } else {
        Graphics_CopyVertex(j + 1, j + 2);
    }
}

void* Graphics_AllocVerts(int32_t kind, GLTexture* texture, VertexFormatId layout, int32_t n)
{
    Batch& b = g_Batch;
    if (n < 0)
        return nullptr;
    int32_t c = b.count;
    bool shaderPending = g_ShaderManager.dirty || g_ShaderSelection.dirty;
    // Line strips and fans get a batch for each reservation, since nothing here joins two of them.
    // With no batch open, the kind of -1 makes this true as well.
    bool otherKind = kind != b.kind || layout != b.layout || kind == PR_LINESTRIP || kind == PR_TRIANGLEFAN;
    // The margin leaves room for the up to three joining vertices added below.
    bool full = int64_t(c) + n > int64_t(b.capacityVerts) - BATCH_MARGIN;
    if (otherKind || texture != b.texture || full || g_GPUState.pending != 0 || shaderPending) {
        int32_t stride = Graphics_LayoutStride(layout);
        if (stride <= 0) {
            // Callers would write count × the real stride into what a 1-byte stride reserved.
            g_pLogConsole->Output("Invalid vertex format: 0x%x\n", layout);
            return nullptr;
        }
        // The first match wins: a change of both texture and kind is counted as a texture flush.
        FlushCause cause = texture != b.texture ? FLUSH_TEXTURE
            : otherKind ? FLUSH_KIND
            : g_GPUState.pending != 0 || shaderPending ? FLUSH_STATE
            : FLUSH_FULL;
        // Must run before the fields below change, because it draws the old vertices with the old
        // kind, texture and layout.
        Graphics_FlushBecause(cause);
        b.kind = kind;
        b.texture = texture;
        b.layout = layout;
        b.stride = stride;
        // The stride is set by now, and Graphics_GrowBatch derives the vertex capacity from it.
        if (b.memory == nullptr)
            Graphics_GrowBatch(MAX_BATCH_BYTES);
        b.capacityVerts = int32_t(b.capacityBytes / stride);
        // The old count is kept only where a large stride, not MAX_VERTS, was the limit, so that
        // the memory grows. At 64 bytes 9216 vertices fit: with 9000 held and 500 wanted, 9500 *
        // 64 = 608000 bytes are asked for, and the new block holds 16384.
        if (!(int64_t(c) + n > b.capacityVerts && c + n <= MAX_VERTS))
            c = 0;
        // Without a context the flush draws nothing and keeps the vertices: drop them rather than
        // write past the end of the memory.
        if (b.count > c) {
            b.count = c;
            b.joinPosition = 0;
        }
    }
    // The caller has filled the previous strip by now, so its join can be completed before
    // joinPosition moves on.
    if (b.kind == PR_TRIANGLESTRIP && b.joinPosition > 0)
        Graphics_FillJoin();
    if (b.kind == PR_TRIANGLESTRIP && b.count > 0) {
        // The joining slots are only reserved here, as the vertices they repeat are not written
        // yet. With 5 vertices held, the join starts at 5 and the new strip at 8.
        int32_t joining = (b.count & 1) ? 3 : 2;
        b.joinPosition = b.count;
        b.count += joining;
        c += joining;
    }
    // Within an open batch the margin above holds the joining vertices: only a new batch grows.
    int64_t needed = (int64_t(c) + n) * b.stride;
    if (needed > b.capacityBytes)
        Graphics_GrowBatch(needed);
    // Taken after any growth, which may have moved the block.
    void* out = b.memory + int64_t(b.count) * b.stride;
    b.count += n;
    return out;
}

void Graphics_ReleaseVerts(int32_t n)
{
    // Gives back vertices from the end: 10 less 4 leaves 6, more than are held leaves 0, and a
    // negative n changes nothing.
    g_Batch.count = n < g_Batch.count ? g_Batch.count - (n > 0 ? n : 0) : 0;
}

void Graphics_Flush()
{
    Graphics_FlushBecause(FLUSH_EXPLICIT);
}

void Graphics_FlushBecause(FlushCause cause)
{
    // Leaves the batch open with its vertices and the pending state unapplied; Graphics_AllocVerts
    // allows for that.
    if (!g_Graphics.ready)
        return;
    Batch& b = g_Batch;
    if (b.kind != -1) {
        // The last strip's join is still unfilled, as no further reservation came to complete it.
        if (b.kind == PR_TRIANGLESTRIP && b.joinPosition > 0)
            Graphics_FillJoin();
        int32_t stage = g_ShaderSelection.baseStage;
        GLTexture_Bind(stage, b.texture);
        if (b.count > 0) {
            g_BatchCalls.flushes[cause]++;
            Graphics_DrawBatch(b.kind, b.count, b.memory, b.layout);
        }
        // Texture, layout and memory stay as they were; the -1 alone sends the next reservation
        // through the full setup.
        b.kind = -1;
        b.count = 0;
        b.joinPosition = 0;
        b.batchesThisFrame++;
    }
    // Applied after the draw, because the batched vertices were reserved under the earlier state.
    // It also runs when no batch is open.
    GPUState_Flush();
    ShaderManager_ApplyPending();
}

// Drops the collected vertices without drawing them and keeps the memory for the next batch.
void Graphics_ResetBatch()
{
    g_Batch.kind = -1;
    g_Batch.count = 0;
    g_Batch.joinPosition = 0;
}

void Graphics_FreeBatch()
{
    // Undrawn vertices are lost too. The null pointer set below makes the next reservation
    // allocate afresh.
    MemoryManager::Free(g_Batch.memory);
    g_Batch = Batch{nullptr, 0, 0, -1, nullptr, 0, 0, 0, 0, 0};
}

static void Graphics_Pointer(int32_t location, int32_t components, uint32_t type, bool normalised, int32_t stride,
    const uint8_t* base, int32_t offset)
{
    if (location < 0)
        return;
    // base is null while a GL buffer is bound: the pointer is then an offset into that buffer.
    const void* at = reinterpret_cast<const void*>(reinterpret_cast<uintptr_t>(base) + uintptr_t(offset));
    // Normalised bytes reach the shader as 0.0 to 1.0, so a colour byte of 255 arrives as 1.0.
    glVertexAttribPointer(GLuint(location), components, type, normalised ? GL_TRUE : GL_FALSE, stride, at);
}

static void Graphics_PointUserFormat(const ShaderProgram* p, const VertexFormat* f, const uint8_t* data)
{
    if (f->glTable == nullptr)
        return;
    auto feed = [&](int32_t location, int32_t e) {
        const VertexGLAttribute& a = f->glTable[e];
        Graphics_Pointer(location, a.components, a.glType, a.normalised != 0, f->stride, data, f->elements[e].offset);
    };
    // With usages known, each attribute takes the first element of the same usage and usage index;
    // an attribute without a match gets no pointer.
    if (p->attrCount > 0 && p->attrUsages != nullptr) {
        for (int32_t a = 0; a < p->attrCount; a++)
            for (int32_t e = 0; e < f->elementCount; e++)
                if (f->elements[e].usage == p->attrUsages[a] && f->glTable[e].usageIndex == p->attrUsageIndices[a]) {
                    feed(p->attrLocations[a], e);
                    break;
                }
        return;
    }
    // Without usages, attributes and elements are paired by position, up to the shorter of the two
    // lists.
    if (p->attrCount > 0) {
        int32_t k = p->attrCount < f->elementCount ? p->attrCount : f->elementCount;
        for (int32_t i = 0; i < k; i++)
            feed(p->attrLocations[i], i);
        return;
    }
    // Runs backwards so that, of two elements with the same usage, the first in the format is set
    // last and wins.
    for (int32_t e = f->elementCount - 1; e >= 0; e--) {
        switch (f->elements[e].usage) {
        case VU_POSITION: feed(p->attrPosition, e); break;
        case VU_COLOUR: feed(p->attrColour, e); break;
        case VU_NORMAL: feed(p->attrNormal, e); break;
        case VU_TEXCOORD: feed(p->attrTexcoord, e); break;
        default: break;
        }
    }
}

void Graphics_DrawBatch(int32_t kind, int32_t count, const void* data, VertexFormatId layout)
{
    const VertexFormat* format = nullptr;
    // A missing user format is caught before a program is selected, so this return leaves the
    // program as it was.
    if (layout & VERTEX_FORMAT_USER) {
        format = VertexFormat_Find(layout);
        if (format == nullptr || format->stride <= 0)
            return;
    }
    ShaderProgram* p = Graphics_SelectProgram(layout);
    if (p == nullptr)
        return;
    const auto* base = static_cast<const uint8_t*>(data);
    switch (layout) {
    case VERTEX_LAYOUT_COLOUR:
        Graphics_Pointer(p->attrPosition, 3, GL_FLOAT, false, 16, base, 0);
        Graphics_Pointer(p->attrColour, 4, GL_UNSIGNED_BYTE, true, 16, base, 12);
        break;
    case VERTEX_LAYOUT_TEXTURED:
        // Texture coordinates come first here: 8 bytes of them, 4 of colour, then 12 of position
        // make the 24. This is the order in which Graphics_DrawTexturedRect fills a BatchVertex.
        Graphics_Pointer(p->attrPosition, 3, GL_FLOAT, false, 24, base, 12);
        Graphics_Pointer(p->attrColour, 4, GL_UNSIGNED_BYTE, true, 24, base, 8);
        Graphics_Pointer(p->attrTexcoord, 2, GL_FLOAT, false, 24, base, 0);
        break;
    case VERTEX_LAYOUT_3D:
        Graphics_Pointer(p->attrPosition, 3, GL_FLOAT, false, 36, base, 0);
        Graphics_Pointer(p->attrNormal, 3, GL_FLOAT, false, 36, base, 12);
        Graphics_Pointer(p->attrColour, 4, GL_UNSIGNED_BYTE, true, 36, base, 24);
        Graphics_Pointer(p->attrTexcoord, 2, GL_FLOAT, false, 36, base, 28);
        break;
    default:
        if (format != nullptr)
            Graphics_PointUserFormat(p, format, base);
        break;
    }
    // Stages marked as disturbed get their recorded texture bound again before the draw; forcing
    // is on for that one bind only.
    for (int32_t stage = 0; stage < p->samplerCount && stage < SAMPLER_STAGE_COUNT; stage++) {
        if (!GLTexture_Disturbed(stage))
            continue;
        GLTexture_SetForceRebind(true);
        GLTexture_Bind(stage, GLTexture_BoundOn(stage));
        GLTexture_SetForceRebind(false);
        GLTexture_ClearDisturbed(stage);
    }
    uint32_t mode = Graphics_Mode(kind);
    glDrawArrays(mode, 0, count);
    g_BatchCalls.drawCalls++;
    g_BatchCalls.vertices += count;
    g_BatchCalls.lastMode = int32_t(mode);
    g_BatchCalls.lastCount = count;
    // Keeps a later draw with another layout from fetching through the pointers set here.
    Graphics_DisableAttribArrays();
}

void Graphics_DrawTexturedRect(GLTexture* texture, uint32_t colour, float left, float top, float right, float bottom,
    float texLeft, float texTop, float texRight, float texBottom)
{
    // Two triangles as a list rather than a strip, so that rectangles with the same texture share
    // a batch without joining vertices. Bottom right and top left are each used twice, which makes
    // six vertices of four corners.
    auto* v = static_cast<BatchVertex*>(Graphics_AllocVerts(PR_TRIANGLELIST, texture, VERTEX_LAYOUT_TEXTURED, 6));
    if (v == nullptr)
        return;
    v[0] = BatchVertex{texLeft, texTop, colour, left, top, 0.0f};
    v[1] = BatchVertex{texRight, texTop, colour, right, top, 0.0f};
    v[2] = BatchVertex{texRight, texBottom, colour, right, bottom, 0.0f};
    v[3] = v[2];
    v[4] = BatchVertex{texLeft, texBottom, colour, left, bottom, 0.0f};
    v[5] = v[0];
}
