// Writer of vector-sprite data.
#include "gamedata/gamedata_vector.h"

#include <cstring>

namespace {

// A growing buffer of little-endian words. It knows nothing of file offsets, so its contents can
// be placed anywhere that is a multiple of 4.
struct Out {
    std::vector<uint8_t> bytes;
    void U32(uint32_t v)
    {
        for (int i = 0; i < 4; i++)
            bytes.push_back(uint8_t(v >> (8 * i)));
    }
    void I32(int32_t v) { U32(uint32_t(v)); }
    void F32(float f)
    {
        uint32_t v;
        std::memcpy(&v, &f, 4);
        U32(v);
    }
    void Floats(const float* f, size_t n)
    {
        for (size_t i = 0; i < n; i++)
            F32(f[i]);
    }
    void Words(const std::vector<uint32_t>& w)
    {
        for (uint32_t v : w)
            U32(v);
    }
    // Pads relative to the start of this buffer. GD_VectorKindData puts only whole words in front
    // of the vector data, so the alignment made here still holds there.
    void Pad()
    {
        while (bytes.size() % 4 != 0)
            bytes.push_back(0);
    }
};

// Writes all counts first, then the arrays in the same order. Counts are in elements and not in
// numbers: a square with 8 vertex floats and 6 triangle indices stores 4 and 2. The arrays are
// written whole, so their lengths must be multiples of 2 or 3 for the counts to match.
void WriteMesh(Out& o, const GDVectorMesh& m, int32_t version)
{
    o.U32(0);
    o.I32(m.fill);
    o.I32(m.line);
    o.U32(uint32_t(m.vertices.size() / 2));
    o.U32(uint32_t(m.pairs.size() / 2));
    o.U32(uint32_t(m.triangles.size() / 3));
    o.U32(uint32_t(m.outlineVertices.size() / 2));
    o.U32(uint32_t(m.outlineTriangles.size() / 3));
    if (version >= 5) {
        o.U32(uint32_t(m.fringeEdges.size() / 2));
        o.U32(uint32_t(m.fringeVectors.size() / 2));
    }
    if (version >= 6) {
        o.U32(uint32_t(m.outlineFringeEdges.size() / 2));
        o.U32(uint32_t(m.outlineFringeVectors.size() / 2));
    }
    o.Floats(m.vertices.data(), m.vertices.size());
    o.Words(m.pairs);
    o.Words(m.triangles);
    o.Floats(m.outlineVertices.data(), m.outlineVertices.size());
    o.Words(m.outlineTriangles);
    // These version tests must mirror the ones around the counts, or a reader would take one array
    // for another.
    if (version >= 5) {
        o.Words(m.fringeEdges);
        o.Floats(m.fringeVectors.data(), m.fringeVectors.size());
    }
    if (version >= 6) {
        o.Words(m.outlineFringeEdges);
        o.Floats(m.outlineFringeVectors.data(), m.outlineFringeVectors.size());
    }
}

// The type word decides what follows; a type other than 1, 2 or 3 ends after that word.
void WriteFill(Out& o, const GDVectorFill& f, int32_t version)
{
    o.I32(f.type);
    if (f.type == 1) {
        o.U32(f.colour);
    } else if (f.type == 2) {
        o.I32(f.gradientKind);
        if (version >= 8)
            o.I32(f.entry);
        o.Floats(f.matrix, 6);
        // Three zero words follow the six matrix values, making nine words in all. Bitmap fills
        // and instances do the same.
        for (int i = 0; i < 3; i++)
            o.U32(0);
        o.U32(uint32_t(f.records.size()));
        for (const GDVectorGradientRecord& r : f.records) {
            o.I32(r.ratio);
            o.U32(r.colour);
        }
    } else if (f.type == 3) {
        o.I32(f.repeat);
        o.I32(f.bitmapId);
        o.Floats(f.matrix, 6);
        for (int i = 0; i < 3; i++)
            o.U32(0);
    }
}

// Kind and id are written for every item; a kind other than 1 or 2 has nothing after them.
void WriteItem(Out& o, const GDVectorItem& item, int32_t version)
{
    o.I32(item.kind);
    o.I32(item.id);
    if (item.kind == 2) {
        o.I32(item.bitmapKind);
        o.I32(item.width);
        o.I32(item.height);
        // From version 8 on the entry number replaces the three sizes and the pixel bytes.
        if (version >= 8) {
            o.I32(item.entry);
        } else {
            o.U32(uint32_t(item.image.size()));
            o.U32(uint32_t(item.alpha.size()));
            o.U32(uint32_t(item.palette.size()));
            for (const auto* part : {&item.image, &item.alpha, &item.palette})
                o.bytes.insert(o.bytes.end(), part->begin(), part->end());
            // The three parts are packed without gaps and padded once at the end: 5 image bytes
            // and 2 alpha bytes take one zero byte.
            o.Pad();
        }
    } else if (item.kind == 1) {
        o.Floats(item.bounds, 4);
        o.U32(uint32_t(item.subshapes.size()));
        for (const GDVectorSubshape& s : item.subshapes) {
            o.U32(uint32_t(s.fills.size()));
            o.U32(uint32_t(s.lineColours.size()));
            o.U32(uint32_t(s.meshes.size()));
            for (const GDVectorFill& f : s.fills)
                WriteFill(o, f, version);
            o.Words(s.lineColours);
            for (const GDVectorMesh& m : s.meshes)
                WriteMesh(o, m, version);
        }
    }
}

} // namespace

std::vector<uint8_t> GD_VectorData(const GDVector& v)
{
    Out o;
    // The short header has no version word, so its layout is fixed at 4 whatever v.version holds.
    // GD_VectorKindData derives its version word by the same rule, and the two must agree.
    const int32_t version = v.longHeader ? v.version : 4;
    if (v.longHeader) {
        // The top bit of the table size marks the long form: 10 table bytes are stored as
        // 0x8000000A. The size itself must therefore stay below 0x80000000.
        o.U32(uint32_t(v.tables.size()) | 0x80000000u);
        o.I32(v.version);
    } else {
        o.U32(uint32_t(v.tables.size()));
    }
    o.bytes.insert(o.bytes.end(), v.tables.begin(), v.tables.end());
    o.Pad();
    o.U32(uint32_t(v.items.size()));
    for (const GDVectorItem& item : v.items)
        WriteItem(o, item, version);
    o.U32(0);
    // The frame and mask counts both stand here, ahead of the sizes and bounds, while the masks
    // themselves come after the last frame.
    o.U32(uint32_t(v.frames.size()));
    o.Floats(v.bounds, 4);
    o.U32(uint32_t(v.masks.size()));
    o.I32(v.width);
    o.I32(v.height);
    for (const GDVectorFrame& f : v.frames) {
        o.U32(uint32_t(f.instances.size()));
        o.Floats(f.bounds, 4);
        // Each instance has a fixed size of 25 words, or 100 bytes.
        for (const GDVectorInstance& i : f.instances) {
            o.I32(i.visible);
            o.I32(i.item);
            o.I32(i.depth);
            o.I32(i.clipDepth);
            for (int32_t m : i.multiply)
                o.I32(m);
            for (int32_t a : i.add)
                o.I32(a);
            o.Floats(i.bounds, 4);
            o.Floats(i.matrix, 6);
            for (int k = 0; k < 3; k++)
                o.U32(0);
        }
    }
    for (const std::vector<uint8_t>& runs : v.masks) {
        // The stored size counts the run bytes without the padding, so a reader has to round up to
        // a multiple of 4 to find the next mask.
        o.U32(uint32_t(runs.size()));
        o.bytes.insert(o.bytes.end(), runs.begin(), runs.end());
        o.Pad();
    }
    return o.bytes;
}

std::vector<uint8_t> GD_VectorKindData(const GDVector& v, const std::vector<uint32_t>& entryOffsets)
{
    Out o;
    const int32_t version = v.longHeader ? v.version : 4;
    o.I32(version);
    // Fills and bitmaps refer to entries by number from version 8 on, and this table supplies the
    // offsets for those numbers. It is written with its count even when empty.
    if (version > 7) {
        o.U32(uint32_t(entryOffsets.size()));
        o.Words(entryOffsets);
    }
    std::vector<uint8_t> data = GD_VectorData(v);
    o.bytes.insert(o.bytes.end(), data.begin(), data.end());
    return o.bytes;
}

// Takes the mask as one flat sequence, so a run may continue from one row into the next. Any
// nonzero pixel counts as 1, and an empty mask gives no runs.
std::vector<uint8_t> GD_VectorMaskRuns(const std::vector<uint8_t>& pixels)
{
    std::vector<uint8_t> runs;
    for (size_t at = 0; at < pixels.size();) {
        const uint8_t value = pixels[at] ? 1 : 0;
        size_t n = 1;
        // A run stops at 128 pixels because seven bits hold the length less one. 130 set pixels
        // become 0xFF for the first 128 and 0x81 for the other 2.
        while (n < 128 && at + n < pixels.size() && (pixels[at + n] ? 1 : 0) == value)
            n++;
        runs.push_back(uint8_t(value << 7 | (n - 1)));
        at += n;
    }
    return runs;
}
