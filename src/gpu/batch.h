// Drawing through the back end: matrices and the transform state, the primitive batch, the draw colour
// and alpha, textured quads, and the primitive builder's natives.
#pragma once
#include <cstdint>

#include "core/builtin_record.h"

struct GLTexture;
struct ShaderProgram;
struct TexturePageEntry;

// 4 × 4 matrices: row-major, row vectors (p × M), left-handed, translation in elements 12 to 14.
struct Matrix {
    float m[16];
};

// π/180 as the 32-bit float the angle conversions use.
constexpr float DEG_TO_RAD = 0.017453292f;

void Matrix_Identity(Matrix* out);
// out = A × B: A is applied first. out must not alias A or B.
void Matrix_Multiply(Matrix* out, const Matrix* a, const Matrix* b);
// The same product computed four columns at a time.
void Matrix_MultiplySSE(Matrix* out, const Matrix* a, const Matrix* b);
void Matrix_Transpose(Matrix* out, const Matrix* in);
// Replaces M by its inverse; false, M unchanged, when the determinant is exactly 0.
bool Matrix_Invert(Matrix* m);
// Angles in radians.
void Matrix_BuildRotationX(Matrix* out, float angle);
void Matrix_BuildRotationY(Matrix* out, float angle);
void Matrix_BuildRotationZ(Matrix* out, float angle);
// Normalises the axis in place.
void Matrix_BuildRotationAxis(Matrix* out, float axis[3], float angle);
void Matrix_BuildLookAt(Matrix* out, const float eye[3], const float target[3], const float up[3]);
void Matrix_BuildPerspectiveFov(Matrix* out, float fov, float aspect, float zNear, float zFar);
void Matrix_BuildPerspective(Matrix* out, float width, float height, float zNear, float zFar);
void Matrix_BuildOrtho(Matrix* out, float width, float height, float zNear, float zFar);
void Matrix_BuildTranslation(Matrix* out, float x, float y, float z);
void Matrix_BuildScaling(Matrix* out, float x, float y, float z);

// The transform state: view, projection and world matrices with their products, the room view area,
// the visible rectangles, the 2-D depth, the 3-D mode and the world matrix stack.
enum MatrixIndex : int32_t {
    MATRIX_VIEW = 0,
    MATRIX_PROJECTION = 1,
    MATRIX_WORLD = 2,
    MATRIX_WORLD_VIEW = 3,
    MATRIX_WORLD_VIEW_PROJECTION = 4,
    MATRIX_COUNT = 5,
};

constexpr int32_t WORLD_STACK_SIZE = 51;

struct TransformState {
    Matrix matrices[MATRIX_COUNT]; // consecutive: uploaded together to the shaders
    uint32_t generation;           // moves on every matrix change
    float viewArea[5];             // x, y, width, height, angle
    int32_t visible[4];            // left, top, right, bottom
    int32_t worldVisible[4];       // the visible rectangle through the inverse world matrix
    bool mode3D;
    bool directProjection;
    float flipSign;                // +1 drawing to the window, -1 into a surface
    float depth;                   // z of 2-D vertices
    Matrix worldStack[WORLD_STACK_SIZE];
    int32_t worldStackTop;         // -1 when empty
};

extern TransformState g_Transform;
// Set when a view's area or port, the view or the world changed: the world visible rectangle is
// recomputed before culling.
extern bool g_VisibleRectDirty;

// Identity matrices, 2-D mode, flip +1, depth 0, empty world stack.
void Transform_Reset();

void Graphics_GetMatrix(int32_t index, Matrix* out);
// Index 0, 1 or 2; nothing before graphics start-up.
void Graphics_SetMatrix(int32_t index, const Matrix* matrix);
// Sets the given ones (null: left alone) in the order world, view, projection.
void Graphics_SetMatrices(const Matrix* world, const Matrix* view, const Matrix* projection);

void Graphics_SetViewArea(float x, float y, float width, float height, float angle);
void Graphics_SetVisibleRect(float x, float y, float width, float height, float angle);
void Graphics_MarkVisibleRectDirty();
void Graphics_UpdateVisibleRect();
// The visible rectangle (left, top, right, bottom) and the world one, brought up to date.
void Graphics_VisibleRect(int32_t out[4]);
void Graphics_WorldVisibleRect(int32_t out[4]);
bool Graphics_3DMode();
// The view area turns: |angle| ≥ 0.001.
bool Graphics_ViewRotated();
void Graphics_SetDepth(float z);
float Graphics_GetDepth();
bool Graphics_Set3DMode(bool on);
void Graphics_SetPerspective(bool on);
void Graphics_SetFlipSign(float sign);

void Graphics_WorldIdentity();
void Graphics_WorldTranslation(float x, float y, float z);
void Graphics_WorldScaling(float x, float y, float z);
void Graphics_WorldRotationX(float angle);
void Graphics_WorldRotationY(float angle);
void Graphics_WorldRotationZ(float angle);
void Graphics_WorldRotationAxis(float x, float y, float z, float angle);
// world = world × the new matrix.
void Graphics_WorldAddTranslation(float x, float y, float z);
void Graphics_WorldAddScaling(float x, float y, float z);
void Graphics_WorldAddRotationX(float angle);
void Graphics_WorldAddRotationY(float angle);
void Graphics_WorldAddRotationZ(float angle);
void Graphics_WorldAddRotationAxis(float x, float y, float z, float angle);
void Graphics_SetViewLookAt(const float eye[3], const float target[3], const float up[3]);
void Graphics_SetProjectionOrtho(float x, float y, float width, float height, float angle);
void Graphics_SetProjectionPerspective(float x, float y, float width, float height, float angle);
void Graphics_SetProjectionFov(const float eye[3], const float target[3], const float up[3], float fov, float aspect,
    float zNear, float zFar);
void Graphics_WorldTransformPoint(float* x, float* y, float* z);

void Graphics_WorldStackClear();
bool Graphics_WorldStackIsEmpty();
bool Graphics_WorldStackPush();
bool Graphics_WorldStackPop();
void Graphics_WorldStackTop();
void Graphics_WorldStackDiscard();

// The primitive batch: vertex reservations of one kind, texture and layout gathered into one
// client-side array and drawn with one glDrawArrays when something forces it.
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

// The draw state: the current draw colour and alpha, the default colour it returns to, the corner-id flag,
// quad corner colours, colour packing and clearing the target.

// The default draw colour (24 bits; the options of the game data may replace it).
extern uint32_t g_DefaultDrawColour;

// Colour and alpha to their defaults.
void Draw_ResetColour();
// Keeps the alpha byte and replaces the 24 colour bits.
void Draw_SetColour(uint32_t colour);
// The colour with the alpha byte in bits 24-31.
uint32_t Draw_GetColour();
// Clamped to [0, 1] (NaN counts as 0), times 255 truncated into the alpha byte.
void Draw_SetAlpha(float alpha);
float Draw_GetAlpha();
uint32_t DrawColour_GetAlphaByte();
// colour & 0xFFFFFF with the draw alpha byte on top.
uint32_t DrawColour_WithAlpha(uint32_t colour);

void DrawColour_SetCornerIds(bool on);
bool DrawColour_GetCornerIds();
// The colour with alpha byte trunc(alpha × 255) clamped to 0..255, for the four corners of a quad
// (top-left, top-right, bottom-right, bottom-left); with corner ids the lowest bits of red and blue carry
// the corner number.
void Draw_QuadColours(uint32_t colour, float alpha, uint32_t* c0, uint32_t* c1, uint32_t* c2, uint32_t* c3);

// Clear colour, depth and stencil of the current target; colour32 carries its alpha.
void Draw_Clear(uint32_t colour32);
void Draw_ClearAlpha(uint32_t colour, float alpha);

// Textured quads: whole pages and texture-page entries drawn into the batch, plain, scaled, rotated and cropped.

// The TPAG item, 22 bytes used in place in the game data.
struct TexturePageEntry {
    int16_t sourceX, sourceY, sourceWidth, sourceHeight; // rectangle on the page
    int16_t targetX, targetY, targetWidth, targetHeight; // kept rectangle inside the full image
    int16_t fullWidth, fullHeight;
    int16_t texturePage;
};
static_assert(sizeof(TexturePageEntry) == 22);

bool Texture_Draw(int32_t id, float x, float y);
// The whole page stretched to w × h at (x, y), one colour.
bool Texture_DrawStretched(int32_t id, uint32_t colour, float x, float y, float w, float h, float alpha);
// A GL texture's coordinate rectangle onto the quadrilateral of corners 1–4 (top-left, top-right,
// bottom-right, bottom-left), colours c0–c3 in the same order.
void GLTexture_DrawQuad(GLTexture* texture, uint32_t c0, uint32_t c1, uint32_t c2, uint32_t c3, float x1, float y1,
    float x2, float y2, float x3, float y3, float x4, float y4, float uL, float vT, float uR, float vB);
bool TPE_Draw(TexturePageEntry* entry, float x, float y);
// Corners top-left, top-right, bottom-right, bottom-left.
bool TPE_DrawQuad(const TexturePageEntry* entry, uint32_t colour, float x1, float y1, float x2, float y2, float x3,
    float y3, float x4, float y4, float alpha);
bool Texture_DrawExt(int32_t id, uint32_t colour, float originX, float originY, float x, float y, float xScale,
    float yScale, float angle, float alpha);
bool TPE_DrawExt(TexturePageEntry* entry, uint32_t colour, float originX, float originY, float x, float y, float xScale,
    float yScale, float angle, float alpha);
bool Texture_DrawPart(int32_t id, uint32_t colour, float left, float top, float width, float height, float x, float y,
    float xScale, float yScale, float angle, float alpha);
bool Texture_DrawGeneral(int32_t id, uint32_t c1, uint32_t c2, uint32_t c3, uint32_t c4, float left, float top,
    float width, float height, float x, float y, float xScale, float yScale, float angle, float alpha);
bool TPE_DrawPart(const TexturePageEntry* entry, uint32_t colour, float left, float top, float width, float height,
    float x, float y, float xScale, float yScale, float angle, float alpha);
bool TPE_DrawGeneral(const TexturePageEntry* entry, uint32_t c1, uint32_t c2, uint32_t c3, uint32_t c4, float left,
    float top, float width, float height, float x, float y, float xScale, float yScale, float angle, float alpha);
// The page repeated over an area, one triangle fan per tile; false when a step truncates to 0 or less.
bool Texture_DrawTiled(int32_t id, bool tileH, bool tileV, uint32_t colour, float originX, float originY, float x,
    float y, float xScale, float yScale, float areaLeft, float areaTop, float areaWidth, float areaHeight, float alpha);
// In camera mode, an active camera that is not axis-aligned: the visible rectangle no longer bounds what shows,
// so entries are drawn once instead of tiled and sprites are not culled.
bool Texture_CameraRotated();
// The entry repeated over the visible rectangle in triangle-list chunks; the origin is not used when tiling.
bool TPE_DrawTiled(TexturePageEntry* entry, bool tileH, bool tileV, uint32_t colour, float originX, float originY,
    float x, float y, float xScale, float yScale, float alpha);

// The 2-D primitive builder: scripts build one primitive vertex by vertex and hand it to the batch at end.
constexpr int32_t PRIMITIVE_BUILDER_CAPACITY = 1001;

struct PrimitiveBuilder {
    int32_t kind;                 // as given to begin, unchecked
    int32_t count;
    int32_t page;                 // -1 for none
    const TexturePageEntry* entry; // a handle's entry, or null
    float pageWidth, pageHeight;  // the entry page's GL texture size
    BatchVertex vertices[PRIMITIVE_BUILDER_CAPACITY];
};

// Begin with a texture value (page id, known entry or -1); any other value raises "Illegal texture supplied.".
void Draw_PrimitiveBegin(int32_t kind, int64_t texture);
void Draw_Vertex(float x, float y);
void Draw_VertexColour(float x, float y, uint32_t colour, float alpha);
void Draw_VertexTexture(float x, float y, float u, float v);
void Draw_VertexTextureColour(float x, float y, float u, float v, uint32_t colour, float alpha);
// Hands the list to the batch; the count stays, so a second end draws the same list again.
void Draw_PrimitiveEnd();
// The builder's state, for tests.
const PrimitiveBuilder* PrimitiveBuilder_Current();

struct PrimitiveNatives {
    BuiltinFunction begin, beginTexture, end, vertex, vertexColour, vertexTexture, vertexTextureColour;
};

extern const PrimitiveNatives g_PrimitiveNatives;
