// The 3-D primitive builder (vertices with normals, format 36) and the solid shapes built on it: block,
// cylinder, cone, ellipsoid, wall and floor. Native operations only.
#pragma once
#include <cstdint>

#include "gpu/graphics_recorder.h"

struct TexturePageEntry;

constexpr int32_t PRIMITIVE_3D_CAPACITY = 1000;

struct PrimitiveBuilder3D {
    int32_t kind;     // 1–6; 0 after a refused begin
    int32_t capacity; // 999 for triangle lists, 1000 otherwise
    int32_t count;
    int32_t page;     // -1 for none
    const TexturePageEntry* entry;
    float pageWidth, pageHeight;
    GraphicsRecorder* recorder; // when set, takes the vertices instead of the batch
    RecordedVertex vertices[PRIMITIVE_3D_CAPACITY];
};

// Vertices go to this recorder while it is set (null: to the batch).
void Primitive3D_SetRecorder(GraphicsRecorder* recorder);
// Kinds outside 1–6 are refused: nothing is added or handed on until the next begin.
void Primitive3D_Begin(int32_t kind, int64_t texture);
void Primitive3D_Vertex(float x, float y, float z);
void Primitive3D_VertexColour(float x, float y, float z, uint32_t colour, float alpha);
void Primitive3D_VertexTexture(float x, float y, float z, float u, float v);
void Primitive3D_VertexTextureColour(float x, float y, float z, float u, float v, uint32_t colour, float alpha);
void Primitive3D_VertexNormal(float x, float y, float z, float nx, float ny, float nz);
void Primitive3D_VertexNormalColour(float x, float y, float z, float nx, float ny, float nz, uint32_t colour,
    float alpha);
void Primitive3D_VertexNormalTexture(float x, float y, float z, float nx, float ny, float nz, float u, float v);
void Primitive3D_VertexNormalTextureColour(float x, float y, float z, float nx, float ny, float nz, float u, float v,
    uint32_t colour, float alpha);
void Primitive3D_End();
const PrimitiveBuilder3D* Primitive3D_State();

void Draw3D_Block(float x1, float y1, float z1, float x2, float y2, float z2, int64_t texture, float hrepeat,
    float vrepeat);
void Draw3D_Cylinder(float x1, float y1, float z1, float x2, float y2, float z2, int64_t texture, float hrepeat,
    float vrepeat, bool closed, int32_t steps);
void Draw3D_Cone(float x1, float y1, float z1, float x2, float y2, float z2, int64_t texture, float hrepeat,
    float vrepeat, bool closed, int32_t steps);
void Draw3D_Ellipsoid(float x1, float y1, float z1, float x2, float y2, float z2, int64_t texture, float hrepeat,
    float vrepeat, int32_t steps);
void Draw3D_Wall(float x1, float y1, float z1, float x2, float y2, float z2, int64_t texture, float hrepeat,
    float vrepeat);
void Draw3D_Floor(float x1, float y1, float z1, float x2, float y2, float z2, int64_t texture, float hrepeat,
    float vrepeat);
