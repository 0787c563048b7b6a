// The texture builtins and the 2-D primitive builder over a loaded game: handles and texture coordinates of
// sprite frames, fonts and tilesets, the default array for values that are no entry, the used part of a
// page, the global scale's check, and primitives built vertex by vertex into the batch.
#include <gtest/gtest.h>

#include <cmath>
#include <string>
#include <vector>

#include "draw/draw_setup.h"
#include "gpu/batch.h"
#include "draw/font.h"
#include "sprite/sprite.h"
#include "sprite/sprite_table.h"
#include "room/tileset_builtins.h"
#include "gamedata/gamedata_fonts.h"
#include "gamedata/gamedata_rooms.h"
#include "gamedata/gamedata_sprites.h"
#include "gpu/texture_page.h"
#include "instance/instance.h"
#include "room/background.h"
#include "support/game_load_fixture.h"
#include "support/builtin_calls.h"
#include "support/gl_fixture.h"
#include "support/script_values.h"

namespace {

// Both sizes are powers of two, so dividing a small pixel position by them is exact in float and
// the coordinate lists can be compared with EXPECT_EQ. The four frames fit: the last one ends at x
// = 10 + 48 + 12 = 70 and y = 4 + 14 = 18.
constexpr int32_t PAGE_W = 128, PAGE_H = 32;
// Same layout as FrameUVs: left, top, right, bottom, then the crop offset in pixels, then the
// cropped width and height as fractions of the full image. The defaults stand for a whole,
// uncropped page.
const std::vector<double> DEFAULT_UVS = {0, 0, 1, 1, 0, 0, 1, 1};

// Frame i of the four-frame sprite: 12 × 14 pixels at (10 + 16 i, 4), cropped at (2, 1) of a 16 × 16 image.
GDPageItem FrameItem(int16_t i) { return GDPageItem{int16_t(10 + 16 * i), 4, 12, 14, 2, 1, 12, 14, 16, 16, 0}; }

// For i = 1 the edges are 26/128, 4/32, 38/128 and 18/32, followed by the offset 2, 1 and the
// fractions 0.75 and 0.875. The right edge comes from 10 + 12 = 22 and the bottom from 4 + 14 =
// 18.
std::vector<double> FrameUVs(int i)
{
    return {float(10 + 16 * i) / float(PAGE_W), 4.0f / float(PAGE_H), float(22 + 16 * i) / float(PAGE_W),
        18.0f / float(PAGE_H), 2, 1, 12.0 / 16, 14.0 / 16};
}

// The values double as sprite indices, so their order must match the order in which SetUp fills
// and writes the sprites; COUNT only sizes that vector.
enum Sprite : int32_t { FOUR, FRAMELESS, COUNT };

// Writes a small game with one texture page, loads it, and lets each test call the builtins by
// name against the loaded sprites, fonts and backgrounds. Pending shows what drawing calls left in
// the batch.
class TextureBuiltinsTest : public GameLoadTest {
protected:
    void SetUp() override
    {
        GameLoadTest::SetUp();
        // A failed ASSERT here makes gtest skip the test body, though TearDown still runs.
        ASSERT_TRUE(GLFixture_Open(640, 480)) << "needs an X server with GLX";
        GDWriter w = Begin();
        // The items go first because the sprite frames below refer to them by the positions this
        // call returns.
        std::vector<size_t> items = GD_WritePageItems(w, {FrameItem(0), FrameItem(1), FrameItem(2), FrameItem(3)});
        std::vector<GDSprite> sprites(COUNT);
        sprites[FOUR].name = "four";
        for (size_t item : items)
            sprites[FOUR].frames.push_back(uint32_t(item));
        // No frames are added, which gives the case where a sprite exists but has no entry to
        // answer with.
        sprites[FRAMELESS].name = "frameless";
        GD_WriteSprites(w, sprites, true);
        GDBackground withItem, withoutItem;
        withItem.name = "tiles";
        withItem.itemWidth = 16;
        withItem.itemHeight = 16;
        withoutItem.name = "bare";
        // Without an item the background has no page entry, so the tileset functions must fall
        // back to its texture id and the default coordinates.
        withoutItem.hasItem = false;
        GD_WriteBackgrounds(w, {withItem, withoutItem});
        // One font has a sheet entry and the other has none, for the two branches of the font
        // builtins.
        GDFont sheet, plain;
        sheet.name = "sheet";
        sheet.sheetEntry = {32, 8, 20, 10, 0, 0, 20, 10, 20, 10, 0};
        plain.name = "plain";
        GD_WriteFonts(w, {sheet, plain}, true);
        GD_WriteTextures(w, {{0, 0, GD_PngImage(PAGE_W, PAGE_H, std::vector<uint32_t>(PAGE_W * PAGE_H, 0xFFFFFFFFu))}},
            true);
        Finish(w);
        ASSERT_TRUE(Load()) << m_output;
        Code_Function_Free();
        Graphics_RegisterFunctions();
        // Vertices without a colour of their own take the current colour and alpha, so both start
        // from known values.
        Draw_SetColour(0xFFFFFF);
        Draw_SetAlpha(1.0f);
        Graphics_ResetBatch();
    }
    void TearDown() override
    {
        Graphics_ResetBatch();
        // Tests leave these globals changed: the scale test ends with -4 stored, and caught errors
        // leave the flag raised. Without the reset the next test would start from them.
        g_TextureGlobalScale = 1;
        g_ErrorCatching = false;
        g_ErrorFlag = false;
        Sprite_Free();
        GameLoadTest::TearDown();
    }
    // gtest runs this once, after the last test of the suite, not after each one.
    static void TearDownTestSuite()
    {
        Graphics_Shutdown();
        Texture_FreeAll();
    }
    std::string Call(const char* name, std::vector<RValue> args, RValue* out = nullptr, CInstance* self = nullptr)
    {
        return Builtin_Try(out, name, std::move(args), self);
    }
    // The numbers of an array result; empty for anything else.
    std::vector<double> Numbers(const char* name, std::vector<RValue> args, CInstance* self = nullptr)
    {
        RValue r;
        // EXPECT rather than ASSERT, because gtest's fatal checks cannot be used in a function
        // that returns a value.
        EXPECT_EQ(Call(name, std::move(args), &r, self), "<none>") << name;
        std::vector<double> out;
        if (r.kind == VALUE_ARRAY)
            for (int32_t i = 0; i < r.arr->m_length; i++)
                out.push_back(r.arr->m_items[i].real);
        // The numbers have been copied out by now, so the array can be let go.
        RValue_Release(&r);
        return out;
    }
    double Real(const char* name, std::vector<RValue> args)
    {
        RValue r;
        EXPECT_EQ(Call(name, std::move(args), &r), "<none>") << name;
        // NaN compares unequal to everything, so a result of the wrong kind fails whatever number
        // the test expects.
        double value = r.kind == VALUE_REAL ? r.real : std::nan("");
        RValue_Release(&r);
        return value;
    }
    RValue Texture(int32_t sprite, int32_t frame)
    {
        RValue r;
        EXPECT_EQ(Call("sprite_get_texture", {V_Real(sprite), V_Real(frame)}, &r), "<none>");
        return r;
    }
    // The id the game's one texture page got.
    static int16_t Page() { return Sprite_Data(FOUR)->m_entries[0]->texturePage; }
    // Returns a copy, so the vertices stay readable after the batch is reset or grows.
    static std::vector<BatchVertex> Pending()
    {
        const auto* v = reinterpret_cast<const BatchVertex*>(g_Batch.memory);
        return std::vector<BatchVertex>(v, v + g_Batch.count);
    }
};

} // namespace

TEST_F(TextureBuiltinsTest, SpriteFramesGiveHandlesAndCoordinates)
{
    EXPECT_EQ(Numbers("sprite_get_uvs", {V_Real(FOUR), V_Real(0)}), FrameUVs(0));
    // Frame 5 of four wraps to 5 mod 4 = 1.
    EXPECT_EQ(Numbers("sprite_get_uvs", {V_Real(FOUR), V_Real(5)}), FrameUVs(1));
    auto* instance = new CInstance(0, 0, 4321, -1, false);
    // Frame -1 means the instance's own image index: 6.5 drops its fraction to 6, and 6 mod 4 = 2.
    instance->i_imageindex = 6.5f;
    EXPECT_EQ(Numbers("sprite_get_uvs", {V_Real(FOUR), V_Real(-1)}, instance), FrameUVs(2));
    RValue handle;
    EXPECT_EQ(Call("sprite_get_texture", {V_Real(FOUR), V_Real(-1)}, &handle, instance), "<none>");
    EXPECT_EQ(handle.kind, uint32_t(VALUE_PTR));
    EXPECT_EQ(handle.ptr, Sprite_Data(FOUR)->m_entries[2]);
    delete instance;
    // A handle reads as its entry; the frame wraps like the draw does.
    EXPECT_EQ(Numbers("texture_get_uvs", {Texture(FOUR, 7)}), FrameUVs(3));
    // A sprite without frames answers the default array.
    EXPECT_EQ(Numbers("sprite_get_uvs", {V_Real(FRAMELESS), V_Real(0)}), DEFAULT_UVS);
}

TEST_F(TextureBuiltinsTest, ValuesThatAreNoEntryGiveTheDefaults)
{
    // Plain numbers are not handles, even when small enough to be a page id, and the pointer
    // belongs to no loaded entry.
    const RValue values[] = {V_Real(-1), V_Real(3), V_Real(0), V_Real(123456789), V_Ptr(reinterpret_cast<void*>(0x10000))};
    for (const RValue& v : values) {
        // -2 labels the pointer case in the trace, as it has no number of its own.
        SCOPED_TRACE(v.kind == VALUE_REAL ? v.real : -2);
        EXPECT_EQ(Numbers("texture_get_uvs", {v}), DEFAULT_UVS);
    }
    // The used part of a page: 300 of 512 texels; handles and unknown pages give 1.
    int32_t page = Texture_AddGLTexture(GLTexture_Create(512, 256, 1, 0, 0), 300, 200);
    ASSERT_GE(page, 0);
    // 300 / 512 = 0.5859375 across and 200 / 256 = 0.78125 down.
    EXPECT_DOUBLE_EQ(Real("texture_get_width", {V_Real(page)}), double(300.0f * (1.0f / 512)));
    EXPECT_DOUBLE_EQ(Real("texture_get_height", {V_Real(page)}), double(200.0f * (1.0f / 256)));
    EXPECT_EQ(Real("texture_get_width", {Texture(FOUR, 0)}), 1);
    EXPECT_EQ(Real("texture_get_height", {V_Real(page + 40)}), 1);
    Texture_Free(page);
}

TEST_F(TextureBuiltinsTest, RefusalsAndTheirMessages)
{
    // The kind alone decides the refusal, so these sprites need no frames. Their indices are read
    // back from m_index instead of being assumed.
    CSprite* vector = Sprite_Data(Sprite_Create());
    vector->m_kind = SPRITE_KIND_VECTOR;
    CSprite* skeleton = Sprite_Data(Sprite_Create());
    skeleton->m_kind = SPRITE_KIND_SKELETON;
    struct Case {
        const char* name;
        int32_t sprite;
        const char* message;
        double result; // NaN: left as preset
    };
    const double PRESET = std::nan("");
    const Case cases[] = {
        {"sprite_get_texture", 99, "Trying to get texture from non-existing sprite.", PRESET},
        {"sprite_get_uvs", 99, "Trying to get texture from non-existing sprite.", PRESET},
        {"sprite_get_texture", vector->m_index, "sprite_get_texture: not supported for vector sprites", -1},
        {"sprite_get_texture", skeleton->m_index, "sprite_get_texture: not supported for skeleton based sprites", -1},
        {"sprite_get_uvs", vector->m_index, "sprite_get_uvs: not supported for vector sprites", PRESET},
        {"sprite_get_uvs", skeleton->m_index, "sprite_get_uvs: not supported for vector sprites", PRESET},
    };
    // The result is preset to undefined by the caller; NaN marks that.
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string(c.name) + " " + std::to_string(c.sprite));
        {
            // While this scope lives, an error only raises g_ErrorFlag and the call returns
            // normally. The inner braces end it before the same call is repeated below, where the
            // message must come out.
            CatchingScope catching;
            RValue r;
            EXPECT_EQ(Call(c.name, {V_Real(c.sprite), V_Real(0)}, &r), "<none>");
            EXPECT_TRUE(g_ErrorFlag);
            // sprite_get_texture stores -1 for an unsupported kind, while the other refusals leave
            // the caller's value untouched.
            if (std::isnan(c.result))
                EXPECT_TRUE(Builtin_Unwritten(r));
            else
                EXPECT_EQ(r.real, c.result);
            RValue_Release(&r);
        }
        EXPECT_EQ(Call(c.name, {V_Real(c.sprite), V_Real(0)}), c.message) << "not catching";
    }
    EXPECT_EQ(Call("font_get_texture", {V_Real(7)}), "trying to get texture from non-existing font");
    EXPECT_EQ(Call("font_get_uvs", {V_Real(7)}), "trying to get texture from non-existing font");
    EXPECT_EQ(Raised([] {
        RValue r = Builtin_CallFunction(F_TilesetGetTexture, {V_Real(5)});
        RValue_Release(&r);
    }),
        "Trying to get texture from non-existing background.");
}

TEST_F(TextureBuiltinsTest, GlobalScaleChecksThenStores)
{
    EXPECT_EQ(Call("texture_global_scale", {V_Real(2)}), "<none>");
    EXPECT_EQ(g_TextureGlobalScale, 2);
    const char* message = "texture global scale needs to be a positive power of 2 integer (i.e. 1, 2, 4, 8....)";
    // One value that is no power of two, one that is zero and one that is negative.
    for (double bad : {3.0, 0.0, -4.0}) {
        EXPECT_EQ(Call("texture_global_scale", {V_Real(bad)}), message);
        // Declared after the uncaught call, so that one still reports its message; from here to
        // the end of the round errors are caught.
        CatchingScope catching;
        // Set back to 1 so that the check below can only pass if the second call stored the value.
        g_TextureGlobalScale = 1;
        EXPECT_EQ(Call("texture_global_scale", {V_Real(bad)}), "<none>");
        EXPECT_TRUE(g_ErrorFlag);
        EXPECT_EQ(g_TextureGlobalScale, int32_t(bad)); // stored after the message
    }
}

TEST_F(TextureBuiltinsTest, FontsAndTilesets)
{
    // The sheet's entry lies on the sprite's page (the writer keeps font entries outside the item list).
    TexturePageEntry sheetEntry{32, 8, 20, 10, 0, 0, 20, 10, 20, 10, Page()};
    // The font now points at a local, which has to outlive the calls below that read it.
    Font_Data(0)->m_pageEntry = &sheetEntry;
    RValue sheet;
    EXPECT_EQ(Call("font_get_texture", {V_Real(0)}, &sheet), "<none>");
    EXPECT_EQ(sheet.kind, uint32_t(VALUE_PTR));
    EXPECT_EQ(sheet.ptr, Font_Data(0)->m_pageEntry);
    // A font without a page entry gives its texture index.
    ASSERT_EQ(Font_Data(1)->m_pageEntry, nullptr);
    const int32_t texture = Font_Data(1)->m_texture;
    // A recognisable index, which must come back as the bare value of the pointer. The loaded one
    // is put back afterwards.
    Font_Data(1)->m_texture = 6;
    EXPECT_EQ(Call("font_get_texture", {V_Real(1)}, &sheet), "<none>");
    EXPECT_EQ(sheet.kind, uint32_t(VALUE_PTR));
    EXPECT_EQ(reinterpret_cast<intptr_t>(sheet.ptr), 6);
    Font_Data(1)->m_texture = texture;
    // Fonts answer four numbers, not eight: the right edge is 32 + 20 = 52 and the bottom 8 + 10 =
    // 18, each over the page size.
    EXPECT_EQ(Numbers("font_get_uvs", {V_Real(0)}),
        (std::vector<double>{32.0f / PAGE_W, 8.0f / PAGE_H, 52.0f / PAGE_W, 18.0f / PAGE_H}));
    EXPECT_EQ(Numbers("font_get_uvs", {V_Real(1)}), (std::vector<double>{0, 0, 1, 1}));

    RValue r = Builtin_CallFunction(F_TilesetGetTexture, {V_Real(0)});
    EXPECT_EQ(r.kind, uint32_t(VALUE_PTR));
    EXPECT_EQ(r.ptr, Background_Data(0)->entry);
    r = Builtin_CallFunction(F_TilesetGetTexture, {V_Real(1)});
    // With no entry, the texture id itself travels in the pointer.
    EXPECT_EQ(reinterpret_cast<intptr_t>(r.ptr), Background_Data(1)->textureId);
    r = Builtin_CallFunction(F_TilesetGetUVs, {V_Real(1)});
    ASSERT_EQ(r.kind, uint32_t(VALUE_ARRAY));
    EXPECT_EQ(r.arr->m_length, 8);
    EXPECT_EQ(r.arr->m_items[2].real, 1);
    RValue_Release(&r);
}

TEST_F(TextureBuiltinsTest, PrimitivesReachTheBatchAtEnd)
{
    // reserved is the batch count expected after end. Once the minimum is met the count is not
    // rounded to whole primitives: kind 2 with five vertices reserves all five.
    struct Case {
        int32_t kind, vertices, reserved;
    };
    // Too few vertices for one primitive, or an unknown kind, reserve nothing.
    const Case cases[] = {{4, 2, 0}, {4, 3, 3}, {2, 5, 5}, {3, 1, 0}, {5, 2, 0}, {6, 3, 3}, {1, 1, 1}, {9, 6, 0}, {0, 6, 0}};
    for (const Case& c : cases) {
        // Joins both numbers into one label: kind 4 with 2 vertices reads 402.
        SCOPED_TRACE(c.kind * 100 + c.vertices);
        Graphics_ResetBatch();
        EXPECT_EQ(Call("draw_primitive_begin", {V_Real(c.kind)}), "<none>");
        for (int i = 0; i < c.vertices; i++)
            Call("draw_vertex", {V_Real(i), V_Real(i * 2)});
        Call("draw_primitive_end", {});
        EXPECT_EQ(g_Batch.count, c.reserved);
        // When nothing was reserved, the batch's kind says nothing about this case, so it is left
        // unchecked.
        if (c.reserved > 0) {
            EXPECT_EQ(g_Batch.kind, c.kind);
        }
    }
    // The count stays after end: a third vertex and a second end draw the triangle.
    Graphics_ResetBatch();
    Call("draw_primitive_begin", {V_Real(4)});
    Call("draw_vertex", {V_Real(1), V_Real(2)});
    Call("draw_vertex", {V_Real(3), V_Real(4)});
    Call("draw_primitive_end", {});
    // Two vertices are too few for kind 4, but they stay in the builder for the next end.
    EXPECT_EQ(g_Batch.count, 0);
    Call("draw_vertex", {V_Real(5), V_Real(6)});
    Call("draw_primitive_end", {});
    ASSERT_EQ(g_Batch.count, 3);
    EXPECT_EQ(Pending()[2].x, 5);
    Call("draw_primitive_end", {});
    // The repeated end appends the same three vertices again: 3 + 3 = 6.
    EXPECT_EQ(g_Batch.count, 6);
}

TEST_F(TextureBuiltinsTest, VerticesTakeColourDepthAndLimit)
{
    // The current depth becomes the z of each vertex added.
    Graphics_SetDepth(7.0f);
    Draw_SetColour(0x123456);
    Draw_SetAlpha(0.25f);
    Call("draw_primitive_begin", {V_Real(1)});
    Call("draw_vertex", {V_Real(1), V_Real(2)});
    Call("draw_vertex_colour", {V_Real(3), V_Real(4), V_Real(0xABCDEF), V_Real(0.5)});
    Call("draw_vertex_texture", {V_Real(5), V_Real(6), V_Real(0.25), V_Real(0.75)});
    Call("draw_vertex_texture_color", {V_Real(7), V_Real(8), V_Real(1), V_Real(1), V_Real(0xFF), V_Real(2)});
    Call("draw_primitive_end", {});
    std::vector<BatchVertex> v = Pending();
    ASSERT_EQ(v.size(), 4u);
    // Alpha is scaled by 255 and cut, not rounded: 0.25 × 255 = 63.75 gives 63, which is 0x3F.
    EXPECT_EQ(v[0].colour, 0x3F123456u);
    EXPECT_EQ(v[1].colour, 0x7FABCDEFu); // alpha 0.5 stores 127
    // An alpha of 2 is clamped to 255 instead of spilling over the byte.
    EXPECT_EQ(v[3].colour, 0xFF0000FFu);
    EXPECT_EQ(v[1].z, 7.0f);
    EXPECT_EQ(v[0].u, 0.0f);
    EXPECT_EQ(v[2].u, 0.25f); // no handle: the coordinates as given
    EXPECT_EQ(v[2].v, 0.75f);
    // The depth is global and TearDown does not reset it, so it is put back here.
    Graphics_SetDepth(0.0f);

    // The 1,002nd and later vertices are dropped.
    Graphics_ResetBatch();
    Call("draw_primitive_begin", {V_Real(1)});
    for (int i = 0; i < 1005; i++)
        Call("draw_vertex", {V_Real(i), V_Real(0)});
    // Of 1,005 vertices the first 1,001 are kept, x = 0 to 1000, so it is the newest that are
    // lost.
    EXPECT_EQ(PrimitiveBuilder_Current()->count, 1001);
    Call("draw_primitive_end", {});
    ASSERT_EQ(g_Batch.count, 1001);
    EXPECT_EQ(Pending()[1000].x, 1000);
}

TEST_F(TextureBuiltinsTest, TexturesOfTheBuilder)
{
    // A handle maps 0..1 onto the frame's rectangle on its page.
    Call("draw_primitive_begin_texture", {V_Real(4), Texture(FOUR, 1)});
    Call("draw_vertex_texture", {V_Real(0), V_Real(0), V_Real(0), V_Real(0)});
    Call("draw_vertex_texture", {V_Real(1), V_Real(0), V_Real(1), V_Real(1)});
    // Halfway across the frame: 26 + 0.5 × 12 = 32, as checked below.
    Call("draw_vertex_texture_colour", {V_Real(1), V_Real(1), V_Real(0.5), V_Real(0), V_Real(0), V_Real(1)});
    Call("draw_primitive_end", {});
    std::vector<BatchVertex> v = Pending();
    ASSERT_EQ(v.size(), 3u);
    EXPECT_FLOAT_EQ(v[0].u, 26.0f / PAGE_W);
    EXPECT_FLOAT_EQ(v[0].v, 4.0f / PAGE_H);
    EXPECT_FLOAT_EQ(v[1].u, 38.0f / PAGE_W);
    EXPECT_FLOAT_EQ(v[1].v, 18.0f / PAGE_H);
    EXPECT_FLOAT_EQ(v[2].u, 32.0f / PAGE_W);
    // The batch takes the texture of the page on which the handle's entry lies.
    EXPECT_EQ(g_Batch.texture, Texture_GetGLTexture(Page()));

    // A page draws with its texture; -1 with none; any other value is refused.
    Graphics_ResetBatch();
    Call("draw_primitive_begin_texture", {V_Real(1), V_Real(Page())});
    Call("draw_vertex", {V_Real(0), V_Real(0)});
    Call("draw_primitive_end", {});
    EXPECT_EQ(g_Batch.texture, Texture_GetGLTexture(Page()));
    Graphics_ResetBatch();
    EXPECT_EQ(Call("draw_primitive_begin_texture", {V_Real(1), V_Real(-1)}), "<none>");
    Call("draw_vertex", {V_Real(0), V_Real(0)});
    Call("draw_primitive_end", {});
    EXPECT_EQ(g_Batch.count, 1);
    EXPECT_EQ(g_Batch.texture, nullptr);
    // The last two are too large for 16 and 32 bits: cut down, 70000 would become 4464 and
    // 4294967296 would become 0, which could pass for a page. They must be refused at full value.
    for (double bad : {double(Page() + 5), -7.0, 70000.0, 4294967296.0}) {
        SCOPED_TRACE(bad);
        EXPECT_EQ(Call("draw_primitive_begin_texture", {V_Real(1), V_Real(bad)}), "Illegal texture supplied.");
        // After a refusal the builder holds neither an entry nor a page, so the bad value cannot
        // reach a later draw.
        EXPECT_EQ(PrimitiveBuilder_Current()->entry, nullptr);
        EXPECT_EQ(PrimitiveBuilder_Current()->page, -1);
    }
}
