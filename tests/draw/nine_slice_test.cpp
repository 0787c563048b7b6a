// Nine-slice settings through their script properties (checks and messages), and the cached geometry of
// stretched, repeated, mirrored, single and hidden cells for a sprite frame drawn at a size.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <set>
#include <string>
#include <vector>

#include "core/array.h"
#include "core/gc.h"
#include "core/support.h"
#include "draw/draw_setup.h"
#include "draw/nine_slice.h"
#include "sprite/sprite.h"
#include "sprite/sprite_table.h"
#include "gpu/batch.h"
#include "gpu/texture_page.h"
#include "script/code_variable.h"
#include "instance/variable_access.h"
#include "support/gl_fixture.h"
#include "support/script_values.h"

namespace {

constexpr int32_t PAGE = 64; // the page's GL texture is 64 × 64

class NineSliceTest : public GLWindowTest {
protected:
    void SetUp() override
    {
        GLWindowTest::SetUp();
        std::vector<uint32_t> white(PAGE * PAGE, 0xFFFFFFFFu);
        page = Texture_CreateFromData(PAGE, PAGE, reinterpret_cast<const uint8_t*>(white.data()), PAGE * PAGE * 4);
        Sprite_Init();
        sprite = Sprite_Data(Sprite_Create());
        // Frame 0 whole at (16, 8) on the page; frame 1 trimmed to x 4 … 28 of its 32 × 32 image.
        frames[0] = TexturePageEntry{16, 8, 32, 32, 0, 0, 32, 32, 32, 32, int16_t(page)};
        frames[1] = TexturePageEntry{0, 0, 24, 32, 4, 0, 24, 32, 32, 32, int16_t(page)};
        framePointers[0] = &frames[0];
        framePointers[1] = &frames[1];
        sprite->m_entries = framePointers;
        sprite->m_frameCount = 2;
        sprite->m_width = sprite->m_height = 32;
        NineSlice_ResetPrototype();
        nine = new CNineSliceData();
        GC_AddRoot(nine);
        nine->left = nine->top = nine->right = nine->bottom = 8;
        Graphics_ResetBatch();
    }
    void TearDown() override
    {
        Graphics_ResetBatch();
        GC_RemoveRoot(nine);
        sprite->m_entries = nullptr;
        Sprite_Free();
        Texture_Free(page);
        g_ErrorFlag = false;
    }
    // The distinct x (or y) positions the geometry holds.
    std::set<float> Edges(int axis) const
    {
        std::set<float> out;
        for (int32_t i = 0; i < nine->vertexCount; i++)
            out.insert(nine->positions[2 * i + axis]);
        return out;
    }
    // Quads whose top edge lies at y; each as {x0, x1, u0, u1} of its top-left and top-right corners.
    std::vector<std::vector<float>> QuadsAtRow(float y) const
    {
        std::vector<std::vector<float>> out;
        for (int32_t q = 0; q + 5 < nine->vertexCount; q += 6)
            if (nine->positions[2 * q + 1] == y)
                out.push_back({nine->positions[2 * q], nine->positions[2 * (q + 1)], nine->uvs[2 * q] * PAGE,
                    nine->uvs[2 * (q + 1)] * PAGE});
        std::sort(out.begin(), out.end());
        return out;
    }
    int32_t page = -1;
    CSprite* sprite = nullptr;
    CNineSliceData* nine = nullptr;
    TexturePageEntry frames[2]{};
    TexturePageEntry* framePointers[2]{};
};

} // namespace

TEST_F(NineSliceTest, PropertiesCheckTheirIndicesAndArrays)
{
    VariableNamesScope names;
    NineSlice_ResetPrototype();
    CNineSliceData* n = new CNineSliceData();
    GC_AddRoot(n);
    EXPECT_EQ(n->m_objectKind, OBJECT_KIND_NINESLICE);
    EXPECT_STREQ(n->m_className, "NineSlice");
    auto id = [](const char* name) { return Code_Variable_FindOrAddMember(name); };
    auto read = [&](const char* name, int32_t index, RValue* out) {
        *out = V_Kind(VALUE_UNSET);
        return Raised([&] { Variable_GetFromObject(n, id(name), index, out, false, false); });
    };
    auto write = [&](const char* name, int32_t index, RValue value) {
        std::string raised = Raised([&] { Variable_SetOnObject(n, id(name), index, &value); });
        RValue_Release(&value);
        return raised;
    };

    n->changed = false;
    EXPECT_EQ(write("left", ARRAY_INDEX_NONE, V_Real(6.9)), "<none>");
    EXPECT_EQ(n->left, 6);
    EXPECT_TRUE(n->changed);
    RValue v;
    EXPECT_EQ(read("left", ARRAY_INDEX_NONE, &v), "<none>");
    EXPECT_EQ(v.real, 6);
    n->changed = false;
    EXPECT_EQ(write("enabled", ARRAY_INDEX_NONE, V_Real(1)), "<none>");
    EXPECT_TRUE(n->enabled);
    EXPECT_FALSE(n->changed); // switching drawing keeps the geometry
    EXPECT_EQ(read("enabled", ARRAY_INDEX_NONE, &v), "<none>");
    EXPECT_EQ(v.real, 1);

    for (const char* name : {"left", "top", "right", "bottom", "enabled"}) {
        SCOPED_TRACE(name);
        EXPECT_EQ(read(name, 0, &v), "trying to index a property which is not an array");
        EXPECT_EQ(write(name, 2, V_Real(1)), "trying to index a property which is not an array");
    }
    EXPECT_EQ(read("tilemode", 5, &v), "trying to access index 5 from an array with 5 elements");
    EXPECT_EQ(write("tilemode", -1, V_Real(1)), "trying to access index -1 from an array with 5 elements");

    // One cell by index: stored as given, out of range too.
    EXPECT_EQ(write("tilemode", 1, V_Real(7)), "<none>");
    EXPECT_EQ(n->tileModes[1], 7);
    EXPECT_EQ(read("tilemode", 1, &v), "<none>");
    EXPECT_EQ(v.real, 7);

    // Whole arrays: too short raises, out-of-range cells become stretch with a console line.
    RValue four;
    ZyCreateArray(&four, 4, 1.0, 1.0, 1.0, 1.0);
    EXPECT_EQ(write("tilemode", ARRAY_INDEX_NONE, four),
        "Array passed to tilemode property is too small - should have 5 elements");
    EXPECT_EQ(n->tileModes[0], 0);
    RValue five;
    ZyCreateArray(&five, 5, 1.0, 7.0, 2.0, 3.0, 4.0);
    testing::internal::CaptureStdout();
    EXPECT_EQ(write("tilemode", ARRAY_INDEX_NONE, five), "<none>");
    EXPECT_EQ(testing::internal::GetCapturedStdout(),
        "Invalid mode (7) passed to tilemode property in nineslice, defaulting to stretch mode\n");
    EXPECT_EQ(std::vector<int32_t>(n->tileModes, n->tileModes + 5), (std::vector<int32_t>{1, 0, 2, 3, 4}));
    EXPECT_EQ(write("tilemode", ARRAY_INDEX_NONE, V_Real(3)), "<none>"); // not an array: ignored
    EXPECT_EQ(n->tileModes[0], 1);
    EXPECT_EQ(read("tilemode", ARRAY_INDEX_NONE, &v), "<none>");
    ASSERT_EQ(v.kind, uint32_t(VALUE_ARRAY));
    ASSERT_EQ(v.arr->m_length, 5);
    EXPECT_EQ(v.arr->m_items[2].real, 2);
    RValue_Release(&v);
    GC_RemoveRoot(n);
    NineSlice_ResetPrototype();
}

TEST_F(NineSliceTest, StretchedCellsAndTheirSize)
{
    nine->BuildGeometry(0, sprite, 100, 20);
    EXPECT_EQ(Edges(1), (std::set<float>{0, 8, 12, 20}));
    EXPECT_EQ(Edges(0), (std::set<float>{0, 8, 92, 100}));
    EXPECT_EQ(nine->vertexCount, 54);
    // Too small for the insets: the size grows to them; the middle keeps its source and gets no room.
    nine->BuildGeometry(0, sprite, 10, 10);
    EXPECT_EQ(Edges(0), (std::set<float>{0, 8, 16}));
    EXPECT_EQ(Edges(1), (std::set<float>{0, 8, 16}));
    // NaN counts as the insets' sum.
    nine->BuildGeometry(0, sprite, NAN, NAN);
    EXPECT_EQ(Edges(1), (std::set<float>{0, 8, 16}));
    // A trimmed frame: the left column's source 0 … 8 is cut to 4 … 8, and its place in proportion.
    nine->BuildGeometry(1, sprite, 32, 32);
    std::vector<std::vector<float>> top = QuadsAtRow(0);
    ASSERT_EQ(top.size(), 3u);
    EXPECT_EQ(top[0], (std::vector<float>{4, 8, 0, 4}));
    EXPECT_EQ(top[2], (std::vector<float>{24, 28, 20, 24}));
}

TEST_F(NineSliceTest, RepeatedMirroredSingleAndHiddenEdges)
{
    // Top edge: source x 8 … 24 at page x 24 … 40; the middle column is 84 wide at width 100.
    nine->tileModes[1] = NINESLICE_REPEAT;
    nine->BuildGeometry(0, sprite, 100, 32);
    std::vector<std::vector<float>> top = QuadsAtRow(0);
    ASSERT_EQ(top.size(), 8u); // two corners and six tiles
    EXPECT_EQ(top[1], (std::vector<float>{8, 24, 24, 40}));
    EXPECT_EQ(top[6], (std::vector<float>{88, 92, 24, 28})); // the last tile cut, its coordinate in proportion

    nine->tileModes[1] = NINESLICE_MIRROR;
    nine->BuildGeometry(0, sprite, 64, 32);
    top = QuadsAtRow(0);
    ASSERT_EQ(top.size(), 5u);
    EXPECT_EQ(top[1], (std::vector<float>{8, 24, 24, 40}));
    EXPECT_EQ(top[2], (std::vector<float>{24, 40, 40, 24})); // the middle one of three flipped
    EXPECT_EQ(top[3], (std::vector<float>{40, 56, 24, 40}));

    // Once, and any mode beyond hidden: one tile at its own size, cut at the cell.
    for (int32_t mode : {int32_t(NINESLICE_ONCE), 7}) {
        nine->tileModes[1] = mode;
        nine->BuildGeometry(0, sprite, 100, 32);
        top = QuadsAtRow(0);
        ASSERT_EQ(top.size(), 3u);
        EXPECT_EQ(top[1], (std::vector<float>{8, 24, 24, 40}));
        nine->BuildGeometry(0, sprite, 24, 32);
        top = QuadsAtRow(0);
        ASSERT_EQ(top.size(), 3u);
        EXPECT_EQ(top[1], (std::vector<float>{8, 16, 24, 32}));
    }

    nine->tileModes[1] = NINESLICE_HIDDEN;
    nine->BuildGeometry(0, sprite, 100, 32);
    EXPECT_EQ(QuadsAtRow(0).size(), 2u);
}

TEST_F(NineSliceTest, HugeSizesStopAtTheVertexLimit)
{
    nine->tileModes[4] = NINESLICE_REPEAT;
    nine->BuildGeometry(0, sprite, 1e9f, 1e9f);
    EXPECT_GT(nine->vertexCount, NINESLICE_MAX_VERTICES - 64);
    EXPECT_LE(nine->vertexCount, NINESLICE_MAX_VERTICES);
    // Everything built still reaches the batch, in reservations the batch can hold.
    nine->Draw(0xFFFFFF, 0, sprite, 0, 0, 1e9f, 1e9f, 0, 1);
    EXPECT_GT(g_Batch.count, 0);
    EXPECT_EQ(nine->buildCount, 1);
    // A sprite without size builds nothing.
    sprite->m_width = 0;
    nine->BuildGeometry(0, sprite, 100, 100);
    EXPECT_EQ(nine->vertexCount, 0);
}

TEST_F(NineSliceTest, CacheAndPlacement)
{
    sprite->m_xOrigin = 16;
    sprite->m_yOrigin = 16;
    nine->Draw(0xFF00FF, 0, sprite, 200, 100, 64, 32, 0, 0.5f);
    EXPECT_EQ(nine->buildCount, 1);
    EXPECT_EQ(nine->originOffsetX, 32); // 64 / 32 × 16
    const BatchVertex* v = reinterpret_cast<const BatchVertex*>(g_Batch.memory);
    ASSERT_EQ(g_Batch.count, 54);
    EXPECT_EQ(v[0].x, 200 - 32);
    EXPECT_EQ(v[0].y, 100 - 16);
    EXPECT_EQ(v[0].colour, 0x7FFF00FFu);
    // The same size, and a change of enabled, rebuild nothing; a change of an inset or the frame does.
    nine->Draw(0xFF00FF, 0, sprite, 10, 10, 64, 32, 0, 1);
    nine->enabled = !nine->enabled;
    nine->Draw(0xFF00FF, 0, sprite, 10, 10, 64, 32, 0, 1);
    EXPECT_EQ(nine->buildCount, 1);
    nine->left = 4;
    nine->changed = true;
    nine->Draw(0xFF00FF, 0, sprite, 10, 10, 64, 32, 0, 1);
    EXPECT_EQ(nine->buildCount, 2);
    nine->Draw(0xFF00FF, 1, sprite, 10, 10, 64, 32, 0, 1);
    EXPECT_EQ(nine->buildCount, 3);

    // Any angle but exactly 0 turns about the origin: the top-left corner of a quarter turn.
    Graphics_ResetBatch();
    nine->Draw(0xFF00FF, 1, sprite, 200, 100, 64, 32, 90, 1);
    ASSERT_GT(g_Batch.count, 0);
    v = reinterpret_cast<const BatchVertex*>(g_Batch.memory);
    const float lx = nine->positions[0] - 32, ly = nine->positions[1] - 16;
    EXPECT_NEAR(v[0].x, 200 + ly, 1e-4);
    EXPECT_NEAR(v[0].y, 100 - lx, 1e-4);

    // A frame whose page is gone stores the keys and draws nothing.
    Graphics_ResetBatch();
    frames[0].texturePage = int16_t(page + 30);
    nine->Draw(0xFF00FF, 0, sprite, 10, 10, 50, 50, 0, 1);
    EXPECT_EQ(nine->cachedWidth, 50);
    EXPECT_EQ(nine->vertexCount, 0);
    nine->Draw(0xFF00FF, 0, sprite, 10, 10, 50, 50, 0, 1);
    EXPECT_EQ(nine->buildCount, 4);
    EXPECT_EQ(g_Batch.count, 0);
}
