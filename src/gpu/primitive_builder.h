// The 2-D primitive builder: scripts build one primitive vertex by vertex and hand it to the batch at end.
#pragma once
#include <cstdint>

#include "core/builtin_record.h"
#include "gpu/batch.h"

struct TexturePageEntry;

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
