// Vector sprites: data written by the game-data writer read back (size, box, origin, cull radius, masks,
// files from the save area, damaged data rejected), gradient and bitmap fills as texels, and frames drawn
// into the batch and onto the window with stencil clip masks, fringes and the mesh size limit.
#include <gtest/gtest.h>

#include <sys/stat.h>
#include <zlib.h>

#include <algorithm>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

#include "draw/draw_setup.h"
#include "draw/sprite_record.h"
#include "support/jpeg_writer.h"

#include "core/memory_manager.h"
#include "draw/display_window_builtins.h"
#include "gpu/batch.h"
#include "sprite/sprite.h"
#include "sprite/sprite_table.h"
#include "draw/vector_shapes.h"
#include "gamedata/gamedata_vector.h"
#include "gpu/graphics.h"
#include "gpu/texture_page.h"
#include "os/load_save.h"
#include "support/builtin_calls.h"
#include "support/gl_fixture.h"
#include "support/script_values.h"
#include "support/temp_dir.h"
#include "support/texel_colours.h"

namespace {


// The dominant channel of a window pixel: 0 red, 1 green, 2 blue, -1 black; solid fills lose a step or two
// to the tint's fixed-point product.
int Channel(uint32_t pixel)
{
    // Each channel is tested as the high one against the other two, so 0xFE still counts as full
    // while a mixed or half-bright pixel matches nothing.
    for (int k = 0; k < 3; k++)
        if ((pixel >> (8 * k) & 0xFF) > 240 && (pixel >> (8 * ((k + 1) % 3)) & 0xFF) < 16
            && (pixel >> (8 * ((k + 2) % 3)) & 0xFF) < 16)
            return k;
    // The alpha byte is ignored for black. The value 9 stands for every other mix, white included,
    // so it fails a comparison with any expected channel.
    return (pixel & 0xFFFFFF) == 0 ? -1 : 9;
}

// A rectangle in pixels as a mesh in twentieths: four corners, two triangles, and a fringe edge per side.
GDVectorMesh Rectangle(float x0, float y0, float x1, float y1, int32_t fill = 0)
{
    GDVectorMesh m;
    m.fill = fill;
    // Corners run top left, top right, bottom right, bottom left. Rectangle(0, 0, 30, 40)
    // therefore stores 600 and 800 as its far coordinates.
    m.vertices = {x0 * 20, y0 * 20, x1 * 20, y0 * 20, x1 * 20, y1 * 20, x0 * 20, y1 * 20};
    // Both triangles index the corners in that order, so the third emitted vertex is the (x1, y1)
    // corner, which the batch test reads back.
    m.triangles = {0, 1, 2, 0, 2, 3};
    m.fringeEdges = {0, 1, 1, 2, 2, 3, 3, 0};
    // One diagonal per corner, in vertex order and pointing away from the middle. The edges above
    // are pairs of corner numbers, eight values for four sides.
    m.fringeVectors = {-1, -1, 1, -1, 1, 1, -1, 1};
    return m;
}

// Builds an item with one subshape, one fill and one mesh. The mesh's default fill number 0 names
// that single fill; tests that need outlines or another fill type change the returned item before
// storing it.
GDVectorItem SolidShape(int32_t id, uint32_t colour, GDVectorMesh mesh)
{
    GDVectorItem item;
    item.kind = 1;
    item.id = id;
    GDVectorSubshape s;
    GDVectorFill f;
    f.colour = colour;
    s.fills = {f};
    s.meshes = {mesh};
    item.subshapes = {s};
    return item;
}

// `item` is the position in the data's item list, not the item's id: the shape with id 1 is placed
// as item 0 when it comes first. A nonzero clipDepth makes the instance a mask for depths up to
// that value.
GDVectorInstance Place(int32_t item, int32_t depth, int32_t clipDepth = 0, float x = 0, float y = 0)
{
    GDVectorInstance in;
    in.item = item;
    in.depth = depth;
    in.clipDepth = clipDepth;
    // Elements 2 and 5 of the matrix are the translation, in twentieths like the vertices: a
    // placement at (3, 4) stores 60 and 80.
    in.matrix[2] = x * 20;
    in.matrix[5] = y * 20;
    return in;
}

// Gives each test a window, one fresh sprite and an empty batch. Tests describe a GDVector, encode
// and read it through Read, then look at the sprite's fields, the pending batch or window pixels.
class VectorSpriteTest : public GLWindowTest {
protected:
    void SetUp() override
    {
        // The window fixture comes first, since the remaining steps set drawing state and reset
        // the batch.
        GLWindowTest::SetUp();
        Sprite_Init();
        sprite = Sprite_Data(Sprite_Create());
        Draw_SetAlpha(1.0f);
        Graphics_SetVisibleRect(0, 0, 640, 480, 0);
        Graphics_MarkVisibleRectDirty();
        // Tests compare g_Batch.count with exact numbers, so no vertices may be pending when they
        // begin.
        Graphics_ResetBatch();
    }
    void TearDown() override
    {
        // Antialiasing is a global switch and a test may leave it on; the extra fringe vertices
        // would upset the counts of the next test.
        SetAntialias(false);
        Graphics_ResetBatch();
        Sprite_Free();
    }
    static void SetAntialias(bool on)
    {
        // Goes through the script builtin, so the switch is set the way a game would set it.
        Builtin_CallFunction(g_DisplayWindowNatives.enableSwfAA, {V_Real(on ? 1 : 0)});
    }
    bool Read(const GDVector& v, int32_t originX = 0, int32_t originY = 0)
    {
        // The encoded bytes stay in the member after the read, so a test can copy, cut or patch
        // them. The next Read replaces them.
        data = GD_VectorData(v);
        return SpriteDraw_ReadVectorData(sprite, data.data(), int64_t(data.size()), originX, originY);
    }
    // Only meaningful while the batch layout is VERTEX_LAYOUT_TEXTURED; PlainColour below is the
    // counterpart for the untextured layout.
    static const BatchVertex* Textured() { return reinterpret_cast<const BatchVertex*>(g_Batch.memory); }
    // The colour word of pending untextured vertex i.
    static uint32_t PlainColour(int32_t i)
    {
        // An untextured vertex takes 16 bytes, with its position first and the colour at offset
        // 12. Copying the bytes avoids reading the raw buffer through a pointer of another type.
        uint32_t c;
        std::memcpy(&c, g_Batch.memory + 16 * i + 12, 4);
        return c;
    }
    // Points into the sprite table, which SetUp fills and TearDown frees, so the fixture does not
    // delete it.
    CSprite* sprite = nullptr;
    std::vector<uint8_t> data;
};

} // namespace

TEST_F(VectorSpriteTest, ReadBackSizeBoxOriginAndRadius)
{
    GDVector v;
    v.items = {SolidShape(1, RED, Rectangle(0, 0, 30, 40))};
    // Bounds are ordered x min, x max, y min, y max. The fractions 30.5 and 40.75 show that the
    // size and box drop the part below a pixel.
    v.bounds[0] = 0;
    v.bounds[1] = 30.5f * 20;
    v.bounds[2] = -1 * 20;
    v.bounds[3] = 40.75f * 20;
    v.frames = {GDVectorFrame{{0, 600, 0, 800}, {Place(0, 1)}}};
    ASSERT_TRUE(Read(v, 1, 0));
    EXPECT_EQ(sprite->m_width, 30); // the integer part of x max, without masks
    EXPECT_EQ(sprite->m_height, 40);
    EXPECT_EQ(sprite->m_frameCount, 1);
    EXPECT_EQ(sprite->m_bbox.left, 0);
    EXPECT_EQ(sprite->m_bbox.top, -1);
    EXPECT_EQ(sprite->m_bbox.right, 30);
    EXPECT_EQ(sprite->m_bbox.bottom, 40);
    EXPECT_EQ(sprite->m_xOrigin, 1);
    EXPECT_FALSE(sprite->m_precise);
    // The radius reaches the farthest box corner from the origin (1, 0), which is (30, 40): 29
    // across and 40 down.
    EXPECT_EQ(sprite->m_cullRadius, 49); // √(29² + 40²) = 49.4, truncated
    const auto* frames = static_cast<const VectorFrameTable*>(sprite->m_vectorFrames);
    ASSERT_NE(frames, nullptr);
    // The frame keeps its own bounds in pixels, 600 / 20, separate from the sprite's 30.5.
    EXPECT_FLOAT_EQ(frames->frames[0].bounds[1], 30.0f);

    // With masks: the frame table's size, and the masks from their runs.
    std::vector<uint8_t> pixels = {0, 1, 1, 0, 1, 1, 1, 1, 0, 0, 0, 1};
    // The twelve mask bytes above are three rows of four, one byte per pixel, so width and height
    // must be set to match before the runs are used.
    v.width = 4;
    v.height = 3;
    v.masks = {GD_VectorMaskRuns(pixels)};
    ASSERT_TRUE(Read(v));
    EXPECT_EQ(sprite->m_width, 4);
    EXPECT_EQ(sprite->m_height, 3);
    EXPECT_TRUE(sprite->m_precise);
    ASSERT_EQ(sprite->m_maskCount, 1);
    // Unpacked masks have the same form as the input, one byte per pixel, so the bytes compare
    // directly.
    EXPECT_EQ(std::vector<uint8_t>(sprite->m_masks[0].bytes, sprite->m_masks[0].bytes + 12), pixels);

    // A sprite record that is not precise keeps its box and origin.
    sprite->m_vector = true;
    sprite->m_precise = false;
    sprite->m_bbox = SpriteBox{2, 3, 4, 5};
    sprite->m_xOrigin = 7;
    v.masks.clear();
    // The origin (1, 1) passed here must lose to the sprite's own. Only x was set to 7 by hand; y
    // is still 0 from the read before.
    ASSERT_TRUE(Read(v, 1, 1));
    EXPECT_EQ(sprite->m_bbox.right, 4);
    EXPECT_EQ(sprite->m_xOrigin, 7);
    EXPECT_EQ(sprite->m_cullRadius, 7); // from (7, 0) to (2, 5): √50, truncated
}

TEST_F(VectorSpriteTest, FrameBoundsFromTheFrameTable)
{
    GDVector v;
    v.items = {SolidShape(1, RED, Rectangle(0, 0, 30, 40))};
    v.bounds[1] = 30 * 20;
    v.bounds[3] = 40 * 20;
    // x min, x max, y min, y max in twentieths of a pixel
    v.frames = {GDVectorFrame{{0, 600, 0, 800}, {Place(0, 1)}}, GDVectorFrame{{-40, 210.5f, 20, 100}, {Place(0, 1)}}};
    ASSERT_TRUE(Read(v, 0, 0));
    ASSERT_EQ(sprite->m_frameCount, 2);
    // Expected boxes are left, top, right, bottom, while the frame table lists both x values
    // first. In frame 1, -40 becomes -2 and 210.5 becomes 10, its fraction dropped.
    const struct {
        int32_t frame;
        SpriteBox box;
    } cases[] = {{0, {0, 0, 30, 40}}, {1, {-2, 1, 10, 5}}, {2, {0, 0, 0, 0}}, {-1, {0, 0, 0, 0}}};
    for (const auto& c : cases) {
        // Frame numbers outside the table, here 2 and -1, give an empty box and do not wrap,
        // unlike drawing, where -1 selects the last frame.
        const SpriteBox b = SpriteDraw_GetFrameBounds(sprite, c.frame);
        EXPECT_EQ((std::vector<int32_t>{b.left, b.top, b.right, b.bottom}),
            (std::vector<int32_t>{c.box.left, c.box.top, c.box.right, c.box.bottom}))
            << "frame " << c.frame;
    }
}

TEST_F(VectorSpriteTest, DamagedDataIsRejected)
{
    GDVector v;
    v.version = 6;
    GDVectorItem bitmap;
    bitmap.kind = 2;
    bitmap.id = 9;
    bitmap.bitmapKind = 6;
    bitmap.width = bitmap.height = 1;
    bitmap.image = {1, 2, 3, 4};
    GDVectorItem shape = SolidShape(1, RED, Rectangle(0, 0, 10, 10));
    shape.subshapes[0].lineColours = {GREEN};
    shape.subshapes[0].meshes[0].line = 0;
    shape.subshapes[0].meshes[0].outlineVertices = {0, 0, 20, 0, 20, 20};
    shape.subshapes[0].meshes[0].outlineTriangles = {0, 1, 2};
    // The order matters: the bitmap is item 0 and the shape item 1, so the instance places item 1
    // and the damage functions below reach into items[1].
    v.items = {bitmap, shape};
    v.width = v.height = 2;
    v.frames = {GDVectorFrame{{}, {Place(1, 1)}}};
    v.masks = {GD_VectorMaskRuns({1, 0, 0, 1})};
    // The undamaged data must be accepted first, or the refusals that follow would prove nothing.
    ASSERT_TRUE(Read(v));
    const std::vector<uint8_t> whole = data;
    // Every cut of the data is refused and leaves no tables.
    for (size_t cut = 0; cut < whole.size(); cut++) {
        // Only the stated length shrinks, from 0 up to one byte short of the whole, so the reader
        // must stop by that length.
        EXPECT_FALSE(SpriteDraw_ReadVectorData(sprite, whole.data(), int64_t(cut), 0, 0)) << cut;
        EXPECT_EQ(sprite->m_vectorShapes, nullptr);
    }
    // Indices and counts that name nothing.
    struct Case {
        const char* what;
        // The lambdas capture nothing, so they convert to plain function pointers and the table
        // needs no wrapper type.
        void (*damage)(GDVector&);
    };
    // Most of these use the first number past the end: four corners make vertex 4 invalid, three
    // outline vertices make 3 invalid, one fill or line colour makes 1 invalid, and two items make
    // 2 invalid.
    const Case cases[] = {
        {"triangle index", [](GDVector& d) { d.items[1].subshapes[0].meshes[0].triangles[4] = 4; }},
        {"outline index", [](GDVector& d) { d.items[1].subshapes[0].meshes[0].outlineTriangles[2] = 3; }},
        {"fringe edge", [](GDVector& d) { d.items[1].subshapes[0].meshes[0].fringeEdges[7] = 4; }},
        {"fill index", [](GDVector& d) { d.items[1].subshapes[0].meshes[0].fill = 1; }},
        {"line index", [](GDVector& d) { d.items[1].subshapes[0].meshes[0].line = 1; }},
        {"instance item", [](GDVector& d) { d.frames[0].instances[0].item = 2; }},
        {"negative item", [](GDVector& d) { d.frames[0].instances[0].item = -1; }},
        {"inline bitmap length", [](GDVector& d) { d.items[0].image.resize(1u << 20); d.version = 6; }},
    };
    for (const Case& c : cases) {
        // Each case starts from a fresh copy, so a refusal comes from that one change and not from
        // an earlier one.
        GDVector damaged = v;
        c.damage(damaged);
        data = GD_VectorData(damaged);
        if (std::string(c.what) == "inline bitmap length")
            data.resize(data.size() - 2048); // the stated length runs past the end
        EXPECT_FALSE(SpriteDraw_ReadVectorData(sprite, data.data(), int64_t(data.size()), 0, 0)) << c.what;
    }
    // Fill entries of the newest form must be among the sprite's entries.
    GDVector newest = v;
    newest.version = 8;
    // Entry 0 needs at least one sprite entry. The same bytes are read twice: refused with a count
    // of 0, accepted with a count of 1.
    newest.items[0].entry = 0;
    data = GD_VectorData(newest);
    EXPECT_FALSE(SpriteDraw_ReadVectorData(sprite, data.data(), int64_t(data.size()), 0, 0));
    sprite->m_vectorEntryCount = 1;
    EXPECT_TRUE(SpriteDraw_ReadVectorData(sprite, data.data(), int64_t(data.size()), 0, 0));
    sprite->m_vectorEntryCount = 0;
}

// The largest block asked of the system heap while a seam is in place.
size_t g_largestHeapRequest = 0;
void* LargestHeapRequest_Alloc(size_t size)
{
    // Keeps a running maximum, so it has to be set to 0 before a measurement. The request is still
    // served, which lets the reader run on normally.
    g_largestHeapRequest = std::max(g_largestHeapRequest, size);
    return std::malloc(size);
}

TEST_F(VectorSpriteTest, AMaskCountTheDataCannotHoldIsRefusedBeforeItsTablesAreMade)
{
    GDVector v;
    v.width = v.height = 1;
    v.items = {SolidShape(1, RED, Rectangle(0, 0, 1, 1))};
    v.frames = {GDVectorFrame{{}, {Place(0, 0)}}};
    v.masks = {GD_VectorMaskRuns({1})};
    ASSERT_TRUE(Read(v));
    ASSERT_TRUE(sprite->m_precise);
    std::vector<uint8_t> one = data;
    // The mask count is the first word where the data of one mask and of two part.
    GDVector two = v;
    // Adding a copy of the same mask changes the count from 1 to 2, and everything before the
    // count stays byte for byte equal.
    two.masks.push_back(two.masks[0]);
    const std::vector<uint8_t> twoMasks = GD_VectorData(two);
    size_t at = 0;
    while (at < one.size() && one[at] == twoMasks[at])
        at++;
    // Rounds down to the start of a four-byte word, because the whole count is to be replaced and
    // not just its differing byte.
    at &= ~size_t(3);
    // Makes sure the four-byte overwrite below stays inside the buffer.
    ASSERT_LT(at + 4, one.size());
    // 134,217,736 one-pixel masks pass the size limits; their tables alone would take 1.5 GB.
    const uint32_t claimed = 134217736;
    // Only the count changes; the data still holds a single mask and keeps its length.
    std::memcpy(&one[at], &claimed, 4);
    g_largestHeapRequest = 0;
    MemoryManager::SetSystemHeap(LargestHeapRequest_Alloc, nullptr);
    // The result is kept in a variable so that the heap seam is removed before any check runs; it
    // covers this one call alone.
    const bool read = SpriteDraw_ReadVectorData(sprite, one.data(), int64_t(one.size()), 0, 0);
    MemoryManager::SetSystemHeap(nullptr, nullptr);
    EXPECT_FALSE(read);
    EXPECT_EQ(sprite->m_vectorShapes, nullptr);
    // Staying under 1,048,576 bytes shows that the count was refused before memory in proportion
    // to it was asked for.
    EXPECT_LT(g_largestHeapRequest, size_t(1) << 20);
}

TEST_F(VectorSpriteTest, FilesFromTheSaveArea)
{
    TempDir dir;
    const char* home = std::getenv("HOME");
    // Copied into a string because the pointer from getenv may no longer be valid once setenv
    // changes the variable.
    const std::string oldHome = home ? home : "";
    ASSERT_EQ(mkdir(dir.File("home").c_str(), 0700), 0);
    setenv("HOME", dir.File("home").c_str(), 1);
    SavePrePend_Set(nullptr);
    SaveArea_SetSandbox(true);
    SaveArea_SetGameName("g");
    GDVector v;
    v.longHeader = false; // the short header: version 4
    v.items = {SolidShape(1, RED, Rectangle(0, 0, 8, 8))};
    // 160 twentieths are 8 pixels, the width expected after loading.
    v.bounds[1] = v.bounds[3] = 160;
    v.frames = {GDVectorFrame{{}, {Place(0, 1)}}};
    data = GD_VectorData(v);
    ASSERT_TRUE(LoadSave_WriteSaveFile("a.zys", data.data(), int64_t(data.size())));
    // Both fields start at the opposite of what loading must leave, so the checks below cannot
    // pass on untouched values.
    sprite->m_bboxMode = SPRITE_BBOX_MANUAL;
    sprite->m_preload = false;
    // The file was written as a.zys; a name that differs only in case must still find it.
    EXPECT_TRUE(Sprite_LoadVectorFile(sprite, "a.ZYS", 4, 4));
    EXPECT_EQ(sprite->m_kind, SPRITE_KIND_VECTOR);
    EXPECT_EQ(sprite->m_bboxMode, uint32_t(SPRITE_BBOX_AUTOMATIC));
    EXPECT_TRUE(sprite->m_preload);
    EXPECT_EQ(sprite->m_width, 8);
    EXPECT_FALSE(Sprite_LoadVectorFile(sprite, "missing.zys", 0, 0));
    // Losing the last four bytes makes the file damaged. Written under the same name, it must now
    // fail where it loaded before.
    data.resize(data.size() - 4);
    ASSERT_TRUE(LoadSave_WriteSaveFile("a.zys", data.data(), int64_t(data.size())));
    EXPECT_FALSE(Sprite_LoadVectorFile(sprite, "a.zys", 0, 0));
    SaveArea_SetGameName(nullptr);
    setenv("HOME", oldHome.c_str(), 1);
}

TEST_F(VectorSpriteTest, GradientsAndBitmaps)
{
    // A record pairs a position from 0 to 255 with a colour whose low byte is red and high byte
    // alpha, so this ramp runs from opaque red to opaque blue.
    VectorGradientRecord ramp[2] = {{0, 0xFF0000FFu}, {255, 0xFFFF0000u}};
    VectorFill linear{};
    linear.type = VECTOR_FILL_GRADIENT;
    linear.records = ramp;
    linear.recordCount = 2;
    // Large enough for both forms: 256 texels for the linear ramp and 64 × 64 = 4096 for the
    // radial one.
    static uint32_t texels[64 * 64];
    int32_t w = 0, h = 0;
    ASSERT_TRUE(VectorGradient_Texels(&linear, texels, &w, &h));
    EXPECT_EQ(w, 256);
    EXPECT_EQ(h, 1);
    // Near the middle, red and blue are both 127 and add up to 254: the blend loses a step, while
    // the two ends are exact.
    EXPECT_EQ(texels[128], 0xFF7F007Fu); // red 127, blue 127, alpha 255
    EXPECT_EQ(texels[0], ramp[0].colour);
    EXPECT_EQ(texels[255], ramp[1].colour);
    VectorFill radial = linear;
    radial.gradientKind = 1;
    ASSERT_TRUE(VectorGradient_Texels(&radial, texels, &w, &h));
    EXPECT_EQ(w, 64);
    // The index is row × 64 + column. Texel (31, 31) near the centre has the first colour, and (0,
    // 31) on the left edge has the last.
    EXPECT_EQ(texels[31 * 64 + 31], ramp[0].colour);
    EXPECT_EQ(texels[31 * 64 + 0], ramp[1].colour);
    VectorFill empty = linear;
    empty.recordCount = 0;
    EXPECT_FALSE(VectorGradient_Texels(&empty, texels, &w, &h));
    radial.gradientKind = 2;
    EXPECT_FALSE(VectorGradient_Texels(&radial, texels, &w, &h));

    // The decoder's caller owns the returned texels, and this frees them when the scope ends. Use
    // one object per decode, since a second result would overwrite the pointer to the first.
    struct Decoded {
        uint32_t* texels = nullptr;
        int32_t w = 0, h = 0;
        ~Decoded() { MemoryManager::Free(texels); }
    };
    // Puts the commonly used arguments first; the real function takes the header tables before the
    // image. Parts left out arrive with a length of 0.
    auto decode = [](Decoded& d, int32_t kind, int32_t width, int32_t height, const std::vector<uint8_t>& image,
                      const std::vector<uint8_t>& alpha = {}, const std::vector<uint8_t>& palette = {},
                      const std::vector<uint8_t>& tables = {}) {
        d.texels = VectorBitmap_Decode(kind, width, height, tables.data(), int64_t(tables.size()), image.data(),
            int64_t(image.size()), alpha.data(), int64_t(alpha.size()), palette.data(), int64_t(palette.size()), &d.w,
            &d.h);
    };
    // Palette indices, rows padded to 4 bytes.
    const std::vector<uint8_t> palette = {1, 2, 3, 4, 5, 6, 7, 8};
    for (int32_t kind : {5, 8}) {
        Decoded d;
        // Three indices and one padding byte make a row. The 9s would be out of range as indices
        // but are skipped, so texel 3 comes from image byte 4; the result itself has no padding.
        decode(d, kind, 3, 2, {0, 1, 1, 9, 1, 0, 0, 9}, {}, palette);
        ASSERT_NE(d.texels, nullptr) << kind;
        EXPECT_EQ(d.texels[1], 0x08070605u);
        EXPECT_EQ(d.texels[3], 0x08070605u);
        EXPECT_EQ(d.texels[5], 0x04030201u);
        Decoded bad;
        decode(bad, kind, 3, 2, {0, 1, 2, 9, 1, 0, 0, 9}, {}, palette); // index 2 names no colour
        EXPECT_EQ(bad.texels, nullptr);
    }
    for (int32_t kind : {6, 7, 9}) {
        Decoded d;
        // These kinds hold four bytes per texel, so 2 × 1 uses all eight bytes and the 2 × 2 image
        // below, needing sixteen, is refused.
        decode(d, kind, 2, 1, {1, 2, 3, 4, 5, 6, 7, 8});
        ASSERT_NE(d.texels, nullptr) << kind;
        EXPECT_EQ(d.texels[1], 0x08070605u);
        Decoded shortImage;
        decode(shortImage, kind, 2, 2, {1, 2, 3, 4, 5, 6, 7, 8});
        EXPECT_EQ(shortImage.texels, nullptr);
    }
    const uint8_t orange[3] = {200, 100, 50};
    const std::vector<uint8_t> jpeg = Jpeg_EncodeFilled(8, 8, 3, orange);
    std::vector<uint8_t> plane(64);
    for (size_t i = 0; i < plane.size(); i++)
        plane[i] = uint8_t(i * 4);
    // compressBound gives the worst-case size; compress then lowers packedSize to the bytes really
    // used, and the vector is cut to that.
    uLongf packedSize = compressBound(64);
    std::vector<uint8_t> packed(packedSize);
    ASSERT_EQ(compress(packed.data(), &packedSize, plane.data(), 64), Z_OK);
    packed.resize(packedSize);
    Decoded withAlpha;
    // Width and height are passed as 0 because the size comes from the JPEG itself.
    decode(withAlpha, 2, 0, 0, jpeg, packed);
    ASSERT_NE(withAlpha.texels, nullptr);
    EXPECT_EQ(withAlpha.w, 8);
    // Texel 10 takes plane value 10 × 4 = 40. Its red stays near 200, so colour is not multiplied
    // by alpha; the tolerance of 3 allows for JPEG loss.
    EXPECT_EQ(withAlpha.texels[10] >> 24, 40u);
    EXPECT_NEAR(int(withAlpha.texels[10] & 0xFF), 200, 3);
    // Kind 0: the tables of the data's header go in front of the image.
    Decoded split;
    decode(split, 0, 0, 0, std::vector<uint8_t>(jpeg.begin() + 30, jpeg.end()), {}, {},
        std::vector<uint8_t>(jpeg.begin(), jpeg.begin() + 30));
    ASSERT_NE(split.texels, nullptr);
    EXPECT_EQ(split.texels[0] >> 24, 255u);
    Decoded broken, unknown;
    // The same tail of the JPEG without its first 30 bytes cannot be decoded alone, which shows
    // that the tables were needed above.
    decode(broken, 1, 0, 0, std::vector<uint8_t>(jpeg.begin() + 30, jpeg.end()));
    EXPECT_EQ(broken.texels, nullptr);
    decode(unknown, 10, 1, 1, {1, 2, 3, 4});
    EXPECT_EQ(unknown.texels, nullptr);
}

TEST_F(VectorSpriteTest, FramesAndColoursIntoTheBatch)
{
    GDVector v;
    v.items = {SolidShape(1, 0xFFFFFFFFu, Rectangle(0, 0, 10, 10))};
    for (int32_t f = 0; f < 10; f++) {
        GDVectorInstance in = Place(0, 1);
        // With red multiplied by 0, only the added part is left, so frame f draws red 10 × f.
        in.multiply[0] = 0;
        in.add[0] = 10 * f; // red tells the frame
        v.frames.push_back(GDVectorFrame{{}, {in}});
    }
    ASSERT_TRUE(Read(v));
    // Frame -1 of ten selects frame 9, hence red 90. The six vertices are two triangles written
    // out without indices.
    SpriteDraw_DrawVector(sprite, -1, 0xFFFFFF, 0, 0, 0, 0, 1, 1, 0, 1);
    ASSERT_EQ(g_Batch.count, 6);
    EXPECT_EQ(g_Batch.layout, VERTEX_LAYOUT_COLOUR);
    EXPECT_EQ(PlainColour(0) & 0xFF, 90u);

    // ((C × T >> 8) × M >> 8) + A per channel, clamped.
    GDVector one;
    one.items = {SolidShape(1, 0x80402010u, Rectangle(0, 0, 10, 10))};
    GDVectorInstance in = Place(0, 1, 0, 3, 4);
    // A multiplier of 256 means one. The 300 and -10 push one channel past the top and lower
    // another.
    const int32_t multiply[4] = {256, 128, 256, 512}, add[4] = {5, 0, 300, -10};
    std::memcpy(in.multiply, multiply, sizeof multiply);
    std::memcpy(in.add, add, sizeof add);
    one.frames = {GDVectorFrame{{}, {in}}};
    ASSERT_TRUE(Read(one));
    Graphics_ResetBatch();
    SpriteDraw_DrawVector(sprite, 0, 0x00FF80, 0, 0, 100, 50, 2, 1, 0, 0.5f);
    ASSERT_EQ(g_Batch.count, 6);
    // Red: 16 × 128 >> 8 = 8, then + 5 = 13. Green: 32 × 255 >> 8 = 31, halved to 15. Blue: 0 +
    // 300 is held at 255. Alpha: 128 × 127 >> 8 = 63, doubled to 126, less 10 = 116.
    EXPECT_EQ(PlainColour(0), 13u | 15u << 8 | 255u << 16 | 116u << 24);
    float corner[2];
    std::memcpy(corner, g_Batch.memory + 16 * 2, 8); // the mesh's (10, 10) placed at (3, 4), scaled by 2 × 1
    // The instance's offset is applied before the sprite's scale: (10 + 3) × 2 + 100 = 126 across
    // and (10 + 4) + 50 = 64 down.
    EXPECT_FLOAT_EQ(corner[0], 100 + 2 * 13);
    EXPECT_FLOAT_EQ(corner[1], 50 + 14);

    // Fringes: six vertices an edge, none for masks.
    SetAntialias(true);
    Graphics_ResetBatch();
    SpriteDraw_DrawVector(sprite, 0, 0xFFFFFF, 0, 0, 0, 0, 1, 1, 0, 1);
    EXPECT_EQ(g_Batch.count, 6 + 4 * 6);
}

TEST_F(VectorSpriteTest, MeshSizeLimitAndUndecodedFills)
{
    // A filled mesh past the scratch tables is skipped, and with fringes so is one with too many fringe
    // vectors; at the limit both are drawn (the fringe vectors alone add no triangles without edges).
    const struct {
        int32_t vertices, fringeVectors;
        bool antialias;
        int32_t drawn;
        const char* log;
    } rows[] = {
        {65536, 0, false, 3, ""},
        {65537, 0, false, 0, "SWF subshape has too many verts!!"},
        {3, 65536, true, 3, ""},
        {3, 65537, true, 0, "SWF subshape has too many aa verts!!"},
        {3, 65537, false, 3, ""},
    };
    for (const auto& row : rows) {
        GDVectorMesh big;
        big.fill = 0;
        // All vertices sit at zero except two coordinates set next, which make vertices 0, 1 and 2
        // a triangle with sides of 10 pixels. The rest only raise the count.
        big.vertices.assign(size_t(row.vertices) * 2, 0.0f);
        big.vertices[2] = 200;
        big.vertices[5] = 200;
        big.triangles = {0, 1, 2};
        big.fringeVectors.assign(size_t(row.fringeVectors) * 2, 0.0f);
        GDVector v;
        v.items = {SolidShape(1, RED, big)};
        v.frames = {GDVectorFrame{{}, {Place(0, 1)}}};
        ASSERT_TRUE(Read(v));
        SetAntialias(row.antialias);
        Graphics_ResetBatch();
        // Output is captured around the draw alone, so the message must come from drawing and not
        // from reading.
        testing::internal::CaptureStdout();
        SpriteDraw_DrawVector(sprite, 0, 0xFFFFFF, 0, 0, 0, 0, 1, 1, 0, 1);
        const std::string log = testing::internal::GetCapturedStdout();
        // The last row shows that the fringe limit applies only while antialiasing is on: 65537
        // vectors are ignored otherwise.
        EXPECT_EQ(g_Batch.count, row.drawn) << row.vertices << " " << row.fringeVectors;
        EXPECT_EQ(log, row.log) << row.vertices << " " << row.fringeVectors;
    }
    SetAntialias(false);
    // A bitmap fill over an image that did not decode is not drawn; its outline is.
    GDVector v;
    GDVectorItem image;
    image.kind = 2;
    image.id = 4;
    // Reading still succeeds with a bitmap kind that cannot be decoded; the failure shows only as
    // a fill left out when drawing.
    image.bitmapKind = 12;
    image.width = image.height = 1;
    image.image = {1, 2, 3, 4};
    GDVectorItem shape = SolidShape(1, RED, Rectangle(0, 0, 10, 10));
    shape.subshapes[0].fills[0].type = 3;
    // A fill names its bitmap by item id, 4 here, whereas an instance names its item by position.
    shape.subshapes[0].fills[0].bitmapId = 4;
    shape.subshapes[0].lineColours = {GREEN};
    shape.subshapes[0].meshes[0].line = 0;
    shape.subshapes[0].meshes[0].outlineVertices = {0, 0, 20, 0, 20, 20};
    shape.subshapes[0].meshes[0].outlineTriangles = {0, 1, 2};
    v.version = 7;
    v.items = {image, shape};
    v.frames = {GDVectorFrame{{}, {Place(1, 1)}}};
    ASSERT_TRUE(Read(v));
    Graphics_ResetBatch();
    SpriteDraw_DrawVector(sprite, 0, 0xFFFFFF, 0, 0, 0, 0, 1, 1, 0, 1);
    ASSERT_EQ(g_Batch.count, 3);
    // The tint product turns 255 into 254 (255 × 255 >> 8), so the lowest bit of each expected
    // channel is cleared.
    EXPECT_EQ(PlainColour(0) & 0xFFFFFF, GREEN & 0xFEFEFE);
    // A gradient without records has no texture and is not drawn either.
    shape.subshapes[0].fills[0].type = 2;
    // The item list holds copies, so the changed shape has to be stored again before it is
    // encoded.
    v.items = {image, shape};
    ASSERT_TRUE(Read(v));
    Graphics_ResetBatch();
    SpriteDraw_DrawVector(sprite, 0, 0xFFFFFF, 0, 0, 0, 0, 1, 1, 0, 1);
    EXPECT_EQ(g_Batch.count, 3);
}

TEST_F(VectorSpriteTest, ClipMasksOnTheWindow)
{
    GDVector v;
    v.items = {SolidShape(1, 0xFFFFFFFFu, Rectangle(10, 10, 30, 30)), SolidShape(2, RED, Rectangle(0, 0, 60, 60)),
        SolidShape(3, GREEN, Rectangle(0, 0, 60, 60))};
    // The mask limits depths up to 5; the green square at depth 6 comes after it is erased and shows whole.
    v.frames = {GDVectorFrame{{}, {Place(0, 1, 5), Place(1, 3), Place(2, 6, 0, 100, 0)}}};
    ASSERT_TRUE(Read(v));
    const int32_t states[6] = {RS_STENCILREF, RS_STENCILENABLE, RS_STENCILFUNC, RS_STENCILPASS, RS_COLORWRITEENABLE,
        RS_ZWRITEENABLE};
    // Slots 0 to 5 hold the render states in the order of `states`; slots 6 and 7 hold the two
    // sampler address modes.
    uint32_t before[8];
    for (int i = 0; i < 6; i++)
        before[i] = GPUState_GetRenderState(states[i]);
    before[6] = GPUState_GetSamplerState(0, SS_ADDRESSU);
    before[7] = GPUState_GetSamplerState(0, SS_ADDRESSV);
    Draw_Clear(BLACK);
    SpriteDraw_DrawVector(sprite, 0, 0xFFFFFF, 0, 0, 50, 50, 1, 1, 0, 1);
    // The batch must reach the window before states and pixels are compared.
    Graphics_Flush();
    for (int i = 0; i < 6; i++)
        EXPECT_EQ(GPUState_GetRenderState(states[i]), before[i]) << states[i];
    EXPECT_EQ(GPUState_GetSamplerState(0, SS_ADDRESSU), before[6]);
    EXPECT_EQ(GPUState_GetSamplerState(0, SS_ADDRESSV), before[7]);
    // Drawn at (50, 50), the mask covers 60 to 80 and the red square 50 to 110, both ways. The
    // white mask shape itself must not show, or this pixel would not read as red.
    EXPECT_EQ(Channel(GLFixture_Pixel(70, 70)), 0);   // inside the mask
    EXPECT_EQ(Channel(GLFixture_Pixel(55, 55)), -1);  // the red square outside the mask
    EXPECT_EQ(Channel(GLFixture_Pixel(100, 100)), -1);
    // The green square spans 150 to 210 across and 50 to 110 down; the two points lie near
    // opposite corners, well outside the mask.
    EXPECT_EQ(Channel(GLFixture_Pixel(155, 55)), 1);  // whole
    EXPECT_EQ(Channel(GLFixture_Pixel(205, 105)), 1);
    // Drawn again, the stencil was left clean: the same picture.
    Draw_Clear(BLACK);
    SpriteDraw_DrawVector(sprite, 0, 0xFFFFFF, 0, 0, 50, 50, 1, 1, 0, 1);
    Graphics_Flush();
    EXPECT_EQ(Channel(GLFixture_Pixel(70, 70)), 0);
    EXPECT_EQ(Channel(GLFixture_Pixel(55, 55)), -1);
}

TEST_F(VectorSpriteTest, SolidFillsSampleTheFirstEntryWhileAShaderIsSet)
{
    GDVector v;
    v.items = {SolidShape(1, RED, Rectangle(0, 0, 10, 10))};
    v.frames = {GDVectorFrame{{}, {Place(0, 1)}}};
    ASSERT_TRUE(Read(v));
    std::vector<uint32_t> white(64 * 32, 0xFFFFFFFFu);
    const int32_t page = Texture_CreateFromData(64, 32, reinterpret_cast<const uint8_t*>(white.data()), 64 * 32 * 4);
    // The entry starts at (16, 8) on a 64 × 32 page and is 4 × 4 texels; the last field is the
    // page number.
    TexturePageEntry entry{16, 8, 4, 4, 0, 0, 4, 4, 4, 4, int16_t(page)};
    TexturePageEntry* entries[1] = {&entry};
    // The sprite borrows these local objects, so the pointer has to be cleared again before the
    // test returns.
    sprite->m_entries = entries;
    sprite->m_vectorEntryCount = 1;
    SpriteDraw_DrawVector(sprite, 0, 0xFFFFFF, 0, 0, 0, 0, 1, 1, 0, 1);
    EXPECT_EQ(g_Batch.layout, VERTEX_LAYOUT_COLOUR); // no shader: untextured
    // Sends the untextured vertices away, so the count of 6 below belongs to the second draw
    // alone.
    Graphics_Flush();

    const char* sources[8] = {nullptr, nullptr,
        "#version 120\nattribute vec3 in_Position;\nattribute vec4 in_Colour;\nattribute vec2 in_TextureCoord;\n"
        "uniform mat4 qm_Matrices[5];\nvarying vec4 colour;\n"
        "void main() { colour = in_Colour; gl_Position = qm_Matrices[4] * vec4(in_Position, 1.0); }\n",
        "#version 120\nvarying vec4 colour;\nvoid main() { gl_FragColor = colour; }\n", nullptr, nullptr, nullptr,
        nullptr};
    const uint8_t* blobs[6] = {};
    const int32_t sizes[4] = {};
    Shader* shader = Shader_Create("flat", 1, sources, blobs, sizes, 0, nullptr);
    Shader_Load(shader);
    // The shader must be created and loaded before it is set, and it is set by its index.
    F_ShaderSet(shader->index);
    SpriteDraw_DrawVector(sprite, 0, 0xFFFFFF, 0, 0, 0, 0, 1, 1, 0, 1);
    ASSERT_EQ(g_Batch.count, 6);
    EXPECT_EQ(g_Batch.layout, VERTEX_LAYOUT_TEXTURED);
    EXPECT_EQ(g_Batch.texture, Texture_GetGLTexture(page));
    // Both coordinates are 0.25, the entry's top left corner, at the first and the last vertex
    // alike.
    EXPECT_FLOAT_EQ(Textured()[0].u, 16.0f / 64);
    EXPECT_FLOAT_EQ(Textured()[5].v, 8.0f / 32);
    EXPECT_EQ(Textured()[0].colour & 0xFFFFFF, 0x0000FEu); // the solid rule still colours it
    // The shader is unset before all shaders are freed, so that the current one is not left
    // pointing at a freed shader.
    F_ShaderReset();
    Shader_FreeAll();
    sprite->m_entries = nullptr;
    sprite->m_vectorEntryCount = 0;
    Texture_Free(page);
}
