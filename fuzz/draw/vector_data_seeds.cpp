// Writes the vector-data fuzzer's seeds with the game-data writer: the short header, a shape with fills,
// outlines and fringes of the newest layout, an inline palette bitmap with a bitmap fill, gradients, and masks.
#include <cstdio>
#include <string>
#include <vector>

#include "gamedata/gamedata_vector.h"

// True only if every byte was written and the close succeeded. fclose stands first in the last
// test so that a short write still closes the file.
static bool Save(const std::string& path, const GDVector& v)
{
    std::vector<uint8_t> bytes = GD_VectorData(v);
    FILE* file = std::fopen(path.c_str(), "wb");
    if (!file)
        return false;
    bool ok = std::fwrite(bytes.data(), 1, bytes.size(), file) == bytes.size();
    return std::fclose(file) == 0 && ok;
}

// A 200 by 200 square cut into two triangles along its diagonal, with a smaller triangle as
// outline. Both meshes share this geometry: the first uses fill 0, the solid colour, the second
// fill 2, the bitmap. Bitmap id 7 must match the id of the palette item built in main.
static GDVectorItem Shape(int32_t id)
{
    GDVectorMesh m;
    m.fill = 0;
    m.line = 0;
    m.vertices = {0, 0, 200, 0, 200, 200, 0, 200};
    m.pairs = {0, 1};
    m.triangles = {0, 1, 2, 0, 2, 3};
    m.outlineVertices = {0, 0, 20, 0, 20, 20};
    m.outlineTriangles = {0, 1, 2};
    m.fringeEdges = {0, 1, 2, 3};
    m.fringeVectors = {-1, -1, 1, -1, 1, 1, -1, 1};
    m.outlineFringeEdges = {0, 1};
    m.outlineFringeVectors = {0, 1, 1, 0, 1, 1};
    GDVectorFill solid, gradient, bitmap;
    solid.colour = 0x80FF00FFu;
    gradient.type = 2;
    gradient.gradientKind = 1;
    gradient.records = {{0, 0xFF0000FFu}, {128, 0x80FFFFFFu}, {255, 0xFFFF0000u}};
    bitmap.type = 3;
    bitmap.bitmapId = 7;
    GDVectorSubshape s;
    s.fills = {solid, gradient, bitmap};
    s.lineColours = {0xFF00FF00u};
    s.meshes = {m, m};
    s.meshes[1].fill = 2;
    GDVectorItem item;
    item.id = id;
    item.subshapes = {s};
    return item;
}

int main(int argc, char** argv)
{
    if (argc != 2)
        return 2;
    const std::string dir = argv[1];
    GDVector v;
    v.version = 7;
    GDVectorItem palette;
    palette.kind = 2;
    palette.id = 7;
    palette.bitmapKind = 5;
    palette.width = 3;
    palette.height = 2;
    // Eight index bytes over two rows make four per row, one more than the width of 3.
    palette.image = {0, 1, 0, 0, 1, 1, 0, 0};
    palette.palette = {255, 0, 0, 255, 0, 0, 255, 128};
    v.items = {palette, Shape(1)};
    v.bounds[1] = v.bounds[3] = 200;
    GDVectorInstance mask, inside;
    // Instances name an item by its place in the list, so 1 is the shape after the palette.
    mask.item = 1;
    mask.clipDepth = 4;
    inside.item = 1;
    // Depth 3 lies under the mask's clip depth of 4; the second frame holds the same instance
    // without a mask.
    inside.depth = 3;
    v.frames = {GDVectorFrame{{}, {mask, inside}}, GDVectorFrame{{}, {inside}}};
    bool ok = Save(dir + "/inline_bitmap", v);
    v.width = v.height = 4;
    // Sixteen cells fill the 4 by 4 size set above; the rest of v is kept from the first seed.
    v.masks = {GD_VectorMaskRuns(std::vector<uint8_t>(16, 1)), GD_VectorMaskRuns({1, 0, 1, 0})};
    // Save comes before ok, so a failed seed does not stop the later ones from being written.
    ok = Save(dir + "/masks", v) && ok;
    GDVector newest;
    newest.items = {Shape(1)};
    newest.items[0].subshapes[0].fills[1].entry = -1;
    newest.frames = {GDVectorFrame{{}, {inside}}};
    // The shape is now alone in the list, so its index is 0 although its id is still 1; the fuzzer
    // aborts on an index not below the item count.
    newest.frames[0].instances[0].item = 0;
    ok = Save(dir + "/newest", newest) && ok;
    GDVector brief;
    brief.longHeader = false;
    brief.tables = {0xFF, 0xD8, 0xFF, 0xD9, 1};
    brief.items = {GDVectorItem{}};
    brief.frames = {GDVectorFrame{}};
    ok = Save(dir + "/short_header", brief) && ok;
    return ok ? 0 : 1;
}
