// Writer of vector-sprite data: the header (both forms), bitmap and shape items with their fills and meshes
// (mesh layouts of versions 4 to 8), the frame table with its instances, and masks as runs. The same bytes
// are a ".zys" file, or follow the version word and fill entries in a vector sprite's kind data.
#pragma once
#include <cstdint>
#include <vector>

struct GDVectorMesh {
    int32_t fill = -1, line = -1;
    std::vector<float> vertices;          // x, y pairs
    std::vector<uint32_t> pairs;          // two indices each
    std::vector<uint32_t> triangles;      // three vertex indices each
    std::vector<float> outlineVertices;
    std::vector<uint32_t> outlineTriangles;
    std::vector<uint32_t> fringeEdges;    // versions 5 and up
    std::vector<float> fringeVectors;
    std::vector<uint32_t> outlineFringeEdges; // versions 6 and up
    std::vector<float> outlineFringeVectors;
};

struct GDVectorGradientRecord {
    int32_t ratio;
    uint32_t colour;
};

struct GDVectorFill {
    int32_t type = 1;                     // 1 solid, 2 gradient, 3 bitmap, other: none
    uint32_t colour = 0xFFFFFFFFu;        // solid: red in bits 0–7, alpha in 24–31
    int32_t gradientKind = 0;             // 0 linear, 1 radial
    int32_t entry = -1;                   // gradient, version 8 and up: the fill entry holding its image
    float matrix[6] = {1, 0, 0, 0, 1, 0};
    std::vector<GDVectorGradientRecord> records;
    int32_t repeat = 0;                   // bitmap: 0 or 2 repeat, others clamp
    int32_t bitmapId = 0;
};

struct GDVectorSubshape {
    std::vector<GDVectorFill> fills;
    std::vector<uint32_t> lineColours;
    std::vector<GDVectorMesh> meshes;
};

struct GDVectorItem {
    int32_t kind = 1;                     // 1 shape, 2 bitmap, others empty
    int32_t id = 0;
    int32_t bitmapKind = 6, width = 0, height = 0;
    int32_t entry = -1;                   // bitmap, version 8 and up
    std::vector<uint8_t> image, alpha, palette; // bitmap, versions up to 7
    float bounds[4] = {};
    std::vector<GDVectorSubshape> subshapes;
};

struct GDVectorInstance {
    int32_t visible = 1, item = 0, depth = 1, clipDepth = 0;
    int32_t multiply[4] = {256, 256, 256, 256};
    int32_t add[4] = {0, 0, 0, 0};
    float bounds[4] = {};
    float matrix[6] = {1, 0, 0, 0, 1, 0}; // a, c, tx, b, d, ty
};

struct GDVectorFrame {
    float bounds[4] = {};
    std::vector<GDVectorInstance> instances;
};

struct GDVector {
    bool longHeader = true;               // false: the short form, version 4
    int32_t version = 8;
    std::vector<uint8_t> tables;
    std::vector<GDVectorItem> items;
    float bounds[4] = {};                 // x min, x max, y min, y max in twentieths of a pixel
    int32_t width = 0, height = 0;
    std::vector<GDVectorFrame> frames;
    std::vector<std::vector<uint8_t>> masks; // run bytes each
};

std::vector<uint8_t> GD_VectorData(const GDVector& v);
// A sprite record's vector kind data: the version word, for versions above 7 the fill entries' offsets,
// then the data.
std::vector<uint8_t> GD_VectorKindData(const GDVector& v, const std::vector<uint32_t>& entryOffsets);
// Runs of a mask of 0/1 bytes: each byte covers (byte & 0x7f) + 1 pixels of value byte >> 7.
std::vector<uint8_t> GD_VectorMaskRuns(const std::vector<uint8_t>& pixels);
