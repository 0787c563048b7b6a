// The graphics recorder: growing vertex lists, strips and fans unrolled, recolouring, and drawing the
// triangles from static GL buffers and the lines and points through the batch.
#include "gpu/graphics_recorder.h"

#include <cstring>
#include <initializer_list>

#include "core/memory_manager.h"
#include "gpu/batch.h"
#include "gpu/gl_api.h"
#include "gpu/graphics.h"
#include "gpu/texture_page.h"

// Vertices gather in three growable lists, and strips and fans are unrolled on the way in, so
// drawing only meets separate points, lines and triangles. Every list grows through the same
// reserve step, which hands out raw space for the caller to fill. A draw shifts the world matrix,
// uploads the triangles to static buffers if none exist yet, and copies lines and points into the
// shared batch each time. The lists in memory remain the source: recolouring edits them and drops
// the buffers, and the next draw rebuilds those.
constexpr int32_t RECORDER_MEMORY_CHUNK = 1000000;

RecordedVertex* GraphicsRecorder_Reserve(RecorderList* list, int32_t n)
{
    if (n == -1) {
        if (list->capacity != list->count) {
            // An emptied list still gets a block of one vertex, while its capacity becomes 0, so
            // the next append allocates afresh.
            auto* block = static_cast<RecordedVertex*>(
                MemoryManager::Alloc(sizeof(RecordedVertex) * size_t(list->count > 0 ? list->count : 1), __FILE__,
                    __LINE__, false));
            if (list->count > 0)
                std::memcpy(block, list->vertices, sizeof(RecordedVertex) * size_t(list->count));
            MemoryManager::Free(list->vertices);
            list->vertices = block;
            list->capacity = list->count;
        }
        return nullptr;
    }
    if (n <= 0)
        return nullptr;
    // Summed in 64 bits so that a total beyond the int32_t count is seen and refused, leaving the
    // list unchanged.
    int64_t needed = int64_t(list->count) + n;
    if (needed > INT32_MAX)
        return nullptr;
    if (needed > list->capacity) {
        // An empty list starts at exactly n, and a later one doubles: capacity 6, count 6 and n =
        // 9 need 15, so 6 goes to 12, then 24.
        int64_t capacity = list->capacity > 0 ? list->capacity : n;
        while (capacity < needed)
            capacity *= 2;
        // Doubling may overshoot the int32_t range although the needed size fits; the exact size
        // is used then.
        if (capacity > INT32_MAX)
            capacity = needed;
        auto* block = static_cast<RecordedVertex*>(
            MemoryManager::Alloc(sizeof(RecordedVertex) * size_t(capacity), __FILE__, __LINE__, false));
        if (list->count > 0)
            std::memcpy(block, list->vertices, sizeof(RecordedVertex) * size_t(list->count));
        MemoryManager::Free(list->vertices);
        list->vertices = block;
        list->capacity = int32_t(capacity);
    }
    // Taken after any move of the block, and valid only until the list next grows or shrinks. The
    // count already includes these n vertices, so the caller must fill them all.
    RecordedVertex* first = list->vertices + list->count;
    list->count += n;
    return first;
}

static void Recorder_Append(RecorderList* list, const RecordedVertex* vertices, int32_t n)
{
    // The source must not lie inside the list itself, because growing frees the old block before
    // this copy.
    if (RecordedVertex* out = GraphicsRecorder_Reserve(list, n))
        std::memcpy(out, vertices, sizeof(RecordedVertex) * size_t(n));
}

void GraphicsRecorder_AddPrimitive(GraphicsRecorder* r, int32_t kind, int32_t n, const RecordedVertex* e)
{
    if (n <= 0 || e == nullptr)
        return;
    switch (kind) {
    case PR_LINELIST: return Recorder_Append(&r->lines, e, n);
    case PR_TRIANGLELIST: return Recorder_Append(&r->triangles, e, n);
    case PR_LINESTRIP: {
        // n points make n - 1 segments of two vertices: 4 points become 6 vertices.
        RecordedVertex* out = n >= 2 ? GraphicsRecorder_Reserve(&r->lines, 2 * (n - 1)) : nullptr;
        for (int32_t i = 0; out != nullptr && i + 1 < n; i++) {
            *out++ = e[i];
            *out++ = e[i + 1];
        }
        return;
    }
    case PR_TRIANGLESTRIP: {
        RecordedVertex* out = n >= 3 ? GraphicsRecorder_Reserve(&r->triangles, 3 * (n - 2)) : nullptr;
        // Pairs of triangles, the second of each pair turned so both keep the first one's winding.
        for (int32_t i = 0; out != nullptr && i + 2 < n; i += 2) {
            *out++ = e[i];
            *out++ = e[i + 1];
            *out++ = e[i + 2];
            // A strip with an odd vertex count ends on a single triangle: 5 vertices give 0 1 2, 3
            // 2 1, 2 3 4.
            if (i + 3 < n) {
                *out++ = e[i + 3];
                *out++ = e[i + 2];
                *out++ = e[i + 1];
            }
        }
        return;
    }
    case PR_TRIANGLEFAN: {
        RecordedVertex* out = n >= 3 ? GraphicsRecorder_Reserve(&r->triangles, 3 * (n - 2)) : nullptr;
        // Each triangle shares vertex 0: 5 vertices give 0 1 2, 0 2 3, 0 3 4.
        for (int32_t j = 1; out != nullptr && j + 1 < n; j++) {
            *out++ = e[0];
            *out++ = e[j];
            *out++ = e[j + 1];
        }
        return;
    }
    // Any kind not named above is stored as points.
    default: return Recorder_Append(&r->points, e, n);
    }
}

void GraphicsRecorder_Recolour(GraphicsRecorder* r, uint32_t colour)
{
    // An odd tag colour switches recolouring off for this recorder.
    if (r->tagColour & 1)
        return;
    // Bit 0 is cleared so the new tag stays even and a later recolour still works. Vertices that
    // already had this exact colour will follow the tag from then on.
    uint32_t c = colour & ~1u;
    for (RecorderList* list : {&r->triangles, &r->lines, &r->points})
        for (int32_t i = 0; i < list->count; i++)
            if (list->vertices[i].colour == r->tagColour)
                list->vertices[i].colour = c;
    // The buffers still hold the old colours.
    GraphicsRecorder_ReleaseGL(r);
    r->tagColour = c;
}

RecorderGLBuffer* GraphicsRecorder_CreateGLBuffers(const RecordedVertex* vertices, int32_t count, int32_t* made)
{
    *made = 0;
    if (count <= 0 || vertices == nullptr)
        return nullptr;
    // Rounded up: 1000000 vertices need two buffers, of 999999 and 1. The full size is a multiple
    // of 3, so no triangle is split between buffers.
    int32_t n = (count + RECORDER_VERTICES_PER_GL_BUFFER - 1) / RECORDER_VERTICES_PER_GL_BUFFER;
    auto* set = static_cast<RecorderGLBuffer*>(
        MemoryManager::Alloc(sizeof(RecorderGLBuffer) * size_t(n), __FILE__, __LINE__, true));
    for (int32_t i = 0; i < n; i++) {
        int32_t first = i * RECORDER_VERTICES_PER_GL_BUFFER;
        int32_t k = count - first < RECORDER_VERTICES_PER_GL_BUFFER ? count - first : RECORDER_VERTICES_PER_GL_BUFFER;
        GLuint name = 0;
        glGenBuffers(1, &name);
        glBindBuffer(GL_ARRAY_BUFFER, name);
        glBufferData(GL_ARRAY_BUFFER, GLsizeiptr(sizeof(RecordedVertex) * size_t(k)), vertices + first, GL_STATIC_DRAW);
        set[i] = RecorderGLBuffer{name, k};
    }
    glBindBuffer(GL_ARRAY_BUFFER, 0);
    *made = n;
    return set;
}

void GraphicsRecorder_ReleaseGL(GraphicsRecorder* r)
{
    if (r->glBuffers == nullptr)
        return;
    // Names are deleted only while graphics are ready; the array holding them is freed either way.
    if (g_Graphics.ready && g_Graphics.caps.bufferObjects)
        for (int32_t i = 0; i < r->glBufferCount; i++) {
            GLuint name = r->glBuffers[i].name;
            glDeleteBuffers(1, &name);
        }
    MemoryManager::Free(r->glBuffers);
    r->glBuffers = nullptr;
    r->glBufferCount = 0;
}

// Whole triangles only: a list appended with another count leaves a remainder that is not drawn.
static int32_t Recorder_WholeTriangles(int32_t n)
{
    return n - n % 3;
}

static void Recorder_DrawTriangles(GraphicsRecorder* r)
{
    RecorderList& t = r->triangles;
    if (t.vertices == nullptr)
        return;
    // Triangles bypass the batch, which is given the texture with its vertices, so it is bound by
    // hand here.
    GLTexture_Bind(g_ShaderSelection.baseStage, r->texture);
    if (g_Graphics.caps.bufferObjects) {
        if (r->glBuffers == nullptr) {
            // Drops spare capacity before the upload; the vertices stay in memory for recolouring
            // and rebuilding.
            GraphicsRecorder_Reserve(&t, -1);
            r->glBuffers = GraphicsRecorder_CreateGLBuffers(t.vertices, t.count, &r->glBufferCount);
        }
        for (int32_t i = 0; i < r->glBufferCount; i++) {
            int32_t n = Recorder_WholeTriangles(r->glBuffers[i].count);
            if (n <= 0)
                continue;
            glBindBuffer(GL_ARRAY_BUFFER, r->glBuffers[i].name);
            Graphics_DrawBatch(PR_TRIANGLELIST, n, nullptr, VERTEX_LAYOUT_3D);
        }
        // Unbound so that later draws from memory do not have their pointers taken as buffer
        // offsets.
        glBindBuffer(GL_ARRAY_BUFFER, 0);
        return;
    }
    for (int32_t done = 0; done < t.count;) {
        int32_t left = t.count - done;
        // The chunk of 1000000 is cut to 999999. With 2000000 vertices, two such chunks are drawn
        // and the last 2 round to 0, which ends the loop.
        int32_t n = Recorder_WholeTriangles(left < RECORDER_MEMORY_CHUNK ? left : RECORDER_MEMORY_CHUNK);
        if (n <= 0)
            break;
        Graphics_DrawBatch(PR_TRIANGLELIST, n, t.vertices + done, VERTEX_LAYOUT_3D);
        done += n;
    }
}

// Lines (group 2) or points (group 1) copied into the batch in chunks of whole primitives.
static void Recorder_DrawThroughBatch(GraphicsRecorder* r, const RecorderList& list, int32_t kind, int32_t group)
{
    for (int32_t done = 0; done < list.count;) {
        int32_t left = list.count - done;
        int32_t n = left < Graphics_GetMaxVerts() ? left : Graphics_GetMaxVerts();
        // Keeps both ends of a line in one chunk: 10 line vertices with a limit of 7 go as 6, then
        // 4.
        n -= n % group;
        if (n <= 0)
            break;
        void* out = Graphics_AllocVerts(kind, r->texture, VERTEX_LAYOUT_3D, n);
        if (out == nullptr)
            break;
        std::memcpy(out, list.vertices + done, sizeof(RecordedVertex) * size_t(n));
        done += n;
    }
}

void GraphicsRecorder_Draw(GraphicsRecorder* r, float x, float y, float z)
{
    if (!g_Graphics.ready)
        return;
    Matrix world, moved, translation;
    Graphics_GetMatrix(MATRIX_WORLD, &world);
    Matrix_BuildTranslation(&translation, x, y, z);
    Matrix_Multiply(&moved, &translation, &world);
    Graphics_SetMatrix(MATRIX_WORLD, &moved);
    Graphics_MarkVisibleRectDirty();
    bool repeat = GPUState_GetTexRepeat();
    GPUState_SetTexRepeatAll(true);
    // Sends what is already batched before the triangles, which are drawn directly and would
    // otherwise overtake it.
    Graphics_Flush();
    Recorder_DrawTriangles(r);
    Recorder_DrawThroughBatch(r, r->lines, PR_LINELIST, 2);
    Recorder_DrawThroughBatch(r, r->points, PR_POINTLIST, 1);
    // The lines and points must leave the batch while the shifted matrix and texture repeat still
    // apply; both are restored afterwards.
    Graphics_Flush();
    GPUState_SetTexRepeatAll(repeat);
    Graphics_SetMatrix(MATRIX_WORLD, &world);
    Graphics_MarkVisibleRectDirty();
}

void GraphicsRecorder_Destroy(GraphicsRecorder* r)
{
    GraphicsRecorder_ReleaseGL(r);
    // Zeroed lists leave the recorder empty and usable again; the recorder itself, its texture and
    // its tag colour are left alone.
    for (RecorderList* list : {&r->triangles, &r->lines, &r->points}) {
        MemoryManager::Free(list->vertices);
        *list = RecorderList{};
    }
}
