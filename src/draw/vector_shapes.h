// Vector sprites: frames of shape instances whose subshapes are triangle meshes filled with a colour, a
// gradient or a bitmap, with outlines and antialiasing fringes. Coordinates are in twentieths of a pixel.
#pragma once
#include <cstdint>

class CSprite;

enum VectorFillType : int32_t { VECTOR_FILL_NONE = 0, VECTOR_FILL_SOLID = 1, VECTOR_FILL_GRADIENT = 2, VECTOR_FILL_BITMAP = 3 };
enum VectorItemKind : int32_t { VECTOR_ITEM_SHAPE = 1, VECTOR_ITEM_BITMAP = 2 };

// A mesh can hold no more vertices than the draw's scratch tables.
constexpr int32_t VECTOR_MAX_MESH_VERTICES = 65536;

struct VectorGradientRecord {
    int32_t ratio; // 0 … 255
    uint32_t colour;
};

struct VectorFill {
    int32_t type;
    uint32_t colour;             // solid
    int32_t gradientKind;        // 0 linear, 1 radial
    int32_t entry;               // the fill entry holding the image, -1 none
    float matrix[6];             // x' = m0 x + m1 y + m2, y' = m3 x + m4 y + m5
    int32_t recordCount;
    VectorGradientRecord* records;
    int32_t texture;             // a gradient's own page, -1 none
    int32_t repeat;              // bitmap: 0 or 2 repeat
    int32_t bitmapItem;          // bitmap: the item's position, -1 none
};

struct VectorMesh {
    int32_t fill, line;
    int32_t vertexCount, triangleCount, outlineVertexCount, outlineTriangleCount;
    int32_t fringeEdgeCount, fringeVectorCount, outlineFringeEdgeCount, outlineFringeVectorCount;
    float* vertices;             // x, y pairs
    uint16_t* triangles;         // 3 × triangleCount
    float* outlineVertices;
    uint16_t* outlineTriangles;
    uint16_t* fringeEdges;       // 2 × fringeEdgeCount
    float* fringeVectors;
    uint16_t* outlineFringeEdges;
    float* outlineFringeVectors;
    void* block;                 // one allocation holding every array
};

struct VectorSubshape {
    int32_t fillCount, lineCount, meshCount;
    VectorFill* fills;
    uint32_t* lineColours;
    VectorMesh* meshes;
};

struct VectorItem {
    int32_t kind, id;
    int32_t bitmapKind, width, height, entry, texture; // bitmap items
    float bounds[4];
    int32_t subshapeCount;
    VectorSubshape* subshapes;
};

struct VectorItemTable {
    int32_t count;
    VectorItem* items;
};

struct VectorInstance {
    int32_t visible, item, depth, clipDepth;
    int32_t multiply[4]; // red, green, blue, alpha; 256 = 1
    int32_t add[4];
    float bounds[4];
    float a, c, tx, b, d, ty; // x' = a x + c y + tx, y' = b x + d y + ty
};

struct VectorFrame {
    int32_t instanceCount;
    float bounds[4];
    VectorInstance* instances;
};

struct VectorFrameTable {
    int32_t frameCount;
    float bounds[4]; // x min, x max, y min, y max in pixels
    int32_t maskCount, width, height;
    VectorFrame* frames;
};

// Reads vector data into the sprite: its tables, textures, size, box, origin, cull radius and masks. Every
// count, index and length is checked against its array and the bytes left; damaged data is rejected (false)
// and leaves the sprite without vector tables.
bool SpriteDraw_ReadVectorData(CSprite* sprite, const uint8_t* data, int64_t size, int32_t originX, int32_t originY);
// Frees the tables and the textures of bitmap items and gradients.
void SpriteDraw_FreeVector(CSprite* sprite);
// A ".zys" file (save area first, then bundle) read into the sprite, which becomes a vector sprite.
bool Sprite_LoadVectorFile(CSprite* sprite, const char* path, int32_t originX, int32_t originY);

// The colour at position t (0 … 255) of a gradient's records.
uint32_t VectorGradient_Colour(const VectorGradientRecord* records, int32_t count, int32_t t);
// The texels of a gradient fill's texture (256 × 1 linear, 64 × 64 radial), 0xAABBGGRR words; false for
// other kinds and for gradients without records.
bool VectorGradient_Texels(const VectorFill* fill, uint32_t* texels, int32_t* width, int32_t* height);
void VectorGradient_CreateTexture(VectorFill* fill);
// An inline bitmap decoded into width × height texels (a new memory-manager block); null when it does not.
uint32_t* VectorBitmap_Decode(int32_t kind, int32_t width, int32_t height, const uint8_t* tables, int64_t tablesSize,
    const uint8_t* image, int64_t imageSize, const uint8_t* alpha, int64_t alphaSize, const uint8_t* palette,
    int64_t paletteSize, int32_t* outWidth, int32_t* outHeight);

// Draws one frame (wrapped into range) with the sprite's origin at (x, y).
void SpriteDraw_DrawVector(CSprite* sprite, int32_t frame, uint32_t colour, float originX, float originY, float x,
    float y, float xScale, float yScale, float angle, float alpha);
