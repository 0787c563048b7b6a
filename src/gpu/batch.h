// The primitive batch: vertex reservations of one kind, texture and layout gathered into one
// client-side array and drawn with one glDrawArrays when something forces it.
#pragma once
#include <cstdint>

struct GLTexture;
struct ShaderProgram;

enum PrimitiveKind : int32_t {
    PR_POINTLIST = 1,
    PR_LINELIST = 2,
    PR_LINESTRIP = 3,
    PR_TRIANGLELIST = 4,
    PR_TRIANGLESTRIP = 5,
    PR_TRIANGLEFAN = 6,
};

// Built-in layouts are named by their size; user formats carry VERTEX_FORMAT_USER.
using VertexFormatId = uint32_t;
constexpr VertexFormatId VERTEX_LAYOUT_COLOUR = 16;
constexpr VertexFormatId VERTEX_LAYOUT_TEXTURED = 24;
constexpr VertexFormatId VERTEX_LAYOUT_3D = 36;

// The 24-byte vertex of all textured 2-D drawing.
struct BatchVertex {
    float u, v;
    uint32_t colour;
    float x, y, z;
};

struct Batch {
    uint8_t* memory;
    int64_t capacityBytes;
    int32_t capacityVerts;
    int32_t kind;           // -1 when empty and closed
    GLTexture* texture;
    VertexFormatId layout;
    int32_t stride;
    int32_t count;
    int32_t joinPosition;   // triangle strips: where the latest strip was appended
    int32_t batchesThisFrame;
};

// What ended a batch that held vertices: each drawn batch counts under one cause, the first that held
// of a new request's texture, its kind or layout, a pending state or shader, the room left; a shader
// switch counts as a state change, and any other flush the drawing code asked for as explicit.
enum FlushCause : int32_t {
    FLUSH_TEXTURE,
    FLUSH_KIND,
    FLUSH_STATE,
    FLUSH_FULL,
    FLUSH_EXPLICIT,
    FLUSH_CAUSE_COUNT
};

// The draw calls made and the batches drawn by cause, for tests, the benchmarks and the debug overlay.
struct BatchCalls {
    int64_t drawCalls;
    int64_t vertices;
    int32_t lastMode;
    int32_t lastCount;
    int64_t flushes[FLUSH_CAUSE_COUNT];
};

extern Batch g_Batch;
extern BatchCalls g_BatchCalls;

// Room for count vertices; null (nothing to write, nothing drawn) for an unknown or empty user format.
void* Graphics_AllocVerts(int32_t kind, GLTexture* texture, VertexFormatId layout, int32_t count);
void Graphics_ReleaseVerts(int32_t count);
int32_t Graphics_GetMaxVerts();
int32_t Graphics_GetMaxBatchBytes();
void Graphics_Flush();
// The flush, its drawn batch counted under `cause` (a shader switch counts as a state change).
void Graphics_FlushBecause(FlushCause cause);
void Graphics_ResetBatch();
void Graphics_DrawBatch(int32_t kind, int32_t count, const void* data, VertexFormatId layout);
// Bytes per vertex of a layout; 0 for an unknown user format or one without elements.
int32_t Graphics_LayoutStride(VertexFormatId layout);
// Frees the vertex memory (shutdown); the batch is empty afterwards.
void Graphics_FreeBatch();
void Graphics_DrawTexturedRect(GLTexture* texture, uint32_t colour, float left, float top, float right, float bottom,
    float texLeft, float texTop, float texRight, float texBottom);

// Program choice for a batch (none: the batch is not drawn), its fixed-function uniforms and the
// attribute arrays it enabled.
ShaderProgram* Graphics_SelectProgram(VertexFormatId layout);
void Graphics_SetFogUniforms(ShaderProgram* program);
void Graphics_SetAlphaTestUniforms(ShaderProgram* program);
void Graphics_UploadMatricesIfStale(ShaderProgram* program);
void Graphics_SetLightUniforms(ShaderProgram* program, int32_t lightCount);
// After a draw: disables the arrays enabled for that draw alone; those of the kept locations stay
// enabled for the next batch that feeds them.
void Graphics_DisableAttribArrays();
// Disables every array the batches enabled (a new context starts with none).
void Graphics_DisableAllAttribArrays();
