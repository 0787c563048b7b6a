// The text and sprite drawing builtins through the builtin table: value texts, alignment checks, frames
// from the calling instance (or 0 in a struct method), missing sprites, kind checks and tiling without a
// room.
#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

#include "core/memory_manager.h"
#include "core/object_base.h"
#include "core/run_state.h"
#include "draw/draw_setup.h"
#include "gpu/batch.h"
#include "draw/draw_text_builtins.h"
#include "sprite/sprite_table.h"
#include "draw/text_draw.h"
#include "gpu/texture_page.h"
#include "gpu/camera.h"
#include "instance/drawing_instance.h"
#include "instance/instance.h"
#include "room_record/room.h"
#include "script/builtin_table.h"
#include "support/builtin_calls.h"
#include "support/gl_fixture.h"
#include "support/script_values.h"
#include "support/text_font_fixture.h"

namespace {

std::vector<BatchVertex> Pending()
{
    const auto* v = reinterpret_cast<const BatchVertex*>(g_Batch.memory);
    std::vector<BatchVertex> out(v, v + g_Batch.count);
    Graphics_ResetBatch();
    return out;
}

class DrawBuiltinsTest : public GLWindowTest {
protected:
    void SetUp() override
    {
        GLWindowTest::SetUp();
        DrawBuiltins_RegisterTextAndSprite();
        std::vector<uint32_t> white(64 * 64, 0xFFFFFFFFu);
        page = Texture_CreateFromData(64, 64, reinterpret_cast<const uint8_t*>(white.data()), 64 * 64 * 4);
        entry = TexturePageEntry{0, 0, 60, 60, 0, 0, 60, 60, 60, 60, int16_t(page)};
        CFontQM* font = TextFont_Make(10);
        font->m_pageEntry = &entry;
        TextFont_Install(font);
        Sprite_Init();
        sprite = Sprite_Create();
        for (int16_t i = 0; i < 4; i++) {
            frames[i] = TexturePageEntry{int16_t(i * 8), 0, 8, 8, 0, 0, 8, 8, 8, 8, int16_t(page)};
            framePointers[i] = &frames[i];
        }
        CSprite* s = Sprite_Data(sprite);
        s->m_entries = framePointers;
        s->m_frameCount = 4;
        s->m_width = s->m_height = 8;
        Draw_SetAlpha(1.0f);
        GameData_NewFormat = true;
        Graphics_ResetBatch();
    }
    void TearDown() override
    {
        Graphics_ResetBatch();
        Sprite_Data(sprite)->m_entries = nullptr;
        Sprite_Free();
        Font_Init();
        Text_Reset();
        g_TextState.active = nullptr;
        Texture_Free(page);
        Code_Function_Free();
        GameData_NewFormat = false;
    }
    // Calls the builtin with self; the raised message, or "<none>".
    std::string Call(const char* name, std::vector<RValue> args, CInstance* self = nullptr, RValue* out = nullptr)
    {
        return Builtin_Try(out, name, std::move(args), self);
    }
    // The u of the first vertex drawn: which frame was drawn.
    float FirstU()
    {
        std::vector<BatchVertex> v = Pending();
        return v.empty() ? -1.0f : v[0].u;
    }
    int32_t page = -1;
    int32_t sprite = -1;
    TexturePageEntry entry{};
    TexturePageEntry frames[4]{};
    TexturePageEntry* framePointers[4]{};
};

} // namespace

TEST_F(DrawBuiltinsTest, TextOfAnyValueAndAlignments)
{
    EXPECT_EQ(Call("draw_text", {V_Real(0), V_Real(0), V_Real(2.5)}), "<none>");
    std::vector<BatchVertex> viaBuiltin = Pending();
    char text[] = "2.50";
    Text_Draw(text, -1, -1, 0, 0);
    std::vector<BatchVertex> direct = Pending();
    ASSERT_EQ(viaBuiltin.size(), 24u);
    ASSERT_EQ(direct.size(), viaBuiltin.size());
    EXPECT_EQ(std::memcmp(direct.data(), viaBuiltin.data(), direct.size() * sizeof(BatchVertex)), 0);

    EXPECT_EQ(Call("draw_set_halign", {V_Real(5)}), "<none>");
    RValue align;
    Call("draw_get_halign", {}, nullptr, &align);
    EXPECT_EQ(align.real, 0);
    Call("draw_set_valign", {V_Real(2)});
    Call("draw_get_valign", {}, nullptr, &align);
    EXPECT_EQ(align.real, 2);
    Call("draw_set_font", {V_Real(40)});
    RValue font;
    Call("draw_get_font", {}, nullptr, &font);
    EXPECT_EQ(font.real, -1);
    Call("draw_set_font", {V_Real(0)});
    RValue width;
    Call("string_width_ext", {V_String("ab cd"), V_Real(-1), V_Real(30)}, nullptr, &width);
    EXPECT_EQ(width.real, 20);
}

// Each corner of the four colour builtins takes its own value's colour, whether or not the corner
// before it holds the same: they draw what the text draws do with every corner converted on its own,
// for corners all alike, alike in pairs, all different, and one whose bits are the number's before it
// in another kind.
TEST_F(DrawBuiltinsTest, EveryCornerTakesTheColourOfItsOwnValue)
{
    const double c = 0x3366CC, d = 0x00FF80;
    RValue sameBits = V_Int64(0);
    std::memcpy(&sameBits.v64, &c, sizeof c);
    const uint32_t C = 0x3366CC, D = 0x00FF80, bits = uint32_t(sameBits.v64);
    struct Case {
        const char* what;
        RValue corners[4];
        uint32_t expected[4];
    };
    const Case cases[] = {
        {"alike", {V_Real(c), V_Real(c), V_Real(c), V_Real(c)}, {C, C, C, C}},
        {"in pairs", {V_Real(c), V_Real(c), V_Real(d), V_Real(d)}, {C, C, D, D}},
        {"all different", {V_Real(c), V_Real(d), V_Real(c), V_Real(d)}, {C, D, C, D}},
        {"same bits, other kind", {V_Real(c), sameBits, V_Real(c), V_Real(c)}, {C, bits, C, C}},
    };
    struct Row {
        const char* name;
        int argc, firstCorner;
        bool ext, transformed;
    };
    const Row rows[] = {
        {"draw_text_colour", 8, 3, false, false},
        {"draw_text_transformed_colour", 11, 6, false, true},
        {"draw_text_ext_colour", 10, 5, true, false},
        {"draw_text_ext_transformed_colour", 13, 8, true, true},
    };
    for (const Row& row : rows) {
        for (const Case& k : cases) {
            SCOPED_TRACE(std::string(row.name) + ", " + k.what);
            std::vector<RValue> args(size_t(row.argc), V_Real(1));
            args[0] = V_Real(10);
            args[1] = V_Real(12);
            args[2] = V_String("AB");
            if (row.ext)
                args[3] = args[4] = V_Real(-1);
            if (row.transformed)
                args[size_t(row.firstCorner - 1)] = V_Real(0); // no angle
            for (int i = 0; i < 4; i++)
                args[size_t(row.firstCorner + i)] = k.corners[i];
            ASSERT_EQ(Call(row.name, std::move(args)), "<none>");
            std::vector<BatchVertex> viaBuiltin = Pending();
            char text[] = "AB";
            const uint32_t* e = k.expected;
            if (row.transformed)
                Text_DrawColourTransformed(text, -1, -1, e[0], e[1], e[2], e[3], 10, 12, 1, 1, 0, 1);
            else
                Text_DrawColour(text, -1, -1, e[0], e[1], e[2], e[3], 10, 12, 1);
            std::vector<BatchVertex> direct = Pending();
            ASSERT_FALSE(direct.empty());
            ASSERT_EQ(direct.size(), viaBuiltin.size());
            for (size_t v = 0; v < direct.size(); v++)
                EXPECT_EQ(viaBuiltin[v].colour, direct[v].colour) << "vertex " << v;
            EXPECT_EQ(std::memcmp(direct.data(), viaBuiltin.data(), direct.size() * sizeof(BatchVertex)), 0);
        }
    }
}

// A text that does not fit the short copy on the stack (a long string, or any value that is not a
// string) gets a buffer of its own, which every builtin of the family gives back once drawn.
TEST_F(DrawBuiltinsTest, TextBuffersAreGivenBackOnceDrawn)
{
    const std::string longText(600, 'x');
    struct Row {
        const char* name;
        int argc; // the text is the third argument; the rest are numbers
    };
    const Row rows[] = {
        {"draw_text", 3},
        {"draw_text_ext", 5},
        {"draw_text_transformed", 6},
        {"draw_text_ext_transformed", 8},
        {"draw_text_colour", 8},
        {"draw_text_transformed_colour", 11},
        {"draw_text_ext_colour", 10},
        {"draw_text_ext_transformed_colour", 13},
    };
    for (const Row& row : rows) {
        for (bool number : {false, true}) {
            auto draw = [&] {
                std::vector<RValue> args(size_t(row.argc), V_Real(1));
                args[2] = number ? V_Real(2.5) : V_String(longText.c_str());
                EXPECT_EQ(Call(row.name, std::move(args)), "<none>") << row.name;
                Graphics_ResetBatch();
            };
            draw(); // whatever the first call sets up once
            MemoryStats before = MemoryManager::GetStats();
            for (int i = 0; i < 20; i++)
                draw();
            MemoryStats after = MemoryManager::GetStats();
            EXPECT_EQ(after.blockCount, before.blockCount) << row.name << (number ? " (a number)" : " (a long string)");
            EXPECT_EQ(after.bytesInUse, before.bytesInUse) << row.name << (number ? " (a number)" : " (a long string)");
        }
    }
}

TEST_F(DrawBuiltinsTest, NegativeFramesComeFromTheInstance)
{
    auto* instance = new CInstance(0, 0, 4321, -1, false);
    instance->i_imageindex = 2.7f;
    EXPECT_EQ(Call("draw_sprite", {V_Real(sprite), V_Real(-1), V_Real(10), V_Real(10)}, instance), "<none>");
    EXPECT_FLOAT_EQ(FirstU(), 16.0f / 64); // frame 2
    EXPECT_EQ(Call("draw_sprite", {V_Real(sprite), V_Real(3), V_Real(10), V_Real(10)}, instance), "<none>");
    EXPECT_FLOAT_EQ(FirstU(), 24.0f / 64);
    // The direct form of compiled code too.
    F_DrawSprite(instance, sprite, -1, 10, 10);
    EXPECT_FLOAT_EQ(FirstU(), 16.0f / 64);
    delete instance;

    // In a struct method self is no instance: frame 0, and draw_self draws nothing.
    auto* structSelf = new ZyObjectBase(0, VALUE_UNSET);
    CInstance* self = reinterpret_cast<CInstance*>(structSelf);
    EXPECT_EQ(Call("draw_sprite", {V_Real(sprite), V_Real(-1), V_Real(10), V_Real(10)}, self), "<none>");
    EXPECT_FLOAT_EQ(FirstU(), 0.0f);
    EXPECT_EQ(Call("draw_self", {}, self), "<none>");
    EXPECT_EQ(g_Batch.count, 0);
    delete structSelf;
}

TEST_F(DrawBuiltinsTest, DrawSelfIsTheTransformedDrawAtTheImageIndex)
{
    auto* instance = new CInstance(0, 0, 4322, -1, false);
    instance->i_spriteindex = sprite;
    instance->i_imageblend = 0xFFFFFF;
    instance->i_imagealpha = 1;
    // The image index is a float frame: rounded down, so -0.5 is the last frame.
    struct Case {
        float index;
        float u;
    } cases[] = {{2.7f, 16.0f / 64}, {-0.5f, 24.0f / 64}, {5.2f, 8.0f / 64}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.index);
        instance->i_imageindex = c.index;
        EXPECT_EQ(Call("draw_self", {}, instance), "<none>");
        EXPECT_FLOAT_EQ(FirstU(), c.u);
        EXPECT_EQ(g_DrawingInstance, nullptr) << "the current instance is given back";
    }
    // A sprite played by a sequence draws nothing for a negative frame, from draw_self as from draw_sprite_ext.
    CSprite* s = Sprite_Data(sprite);
    s->m_sequence = reinterpret_cast<CSequence*>(&entry); // only its presence is read
    instance->i_imageindex = -0.5f;
    EXPECT_EQ(Call("draw_self", {}, instance), "<none>");
    F_DrawSelf(instance);
    EXPECT_EQ(g_Batch.count, 0);
    s->m_sequence = nullptr;
    delete instance;
}

TEST_F(DrawBuiltinsTest, MissingSpritesAndKinds)
{
    EXPECT_EQ(Call("draw_sprite", {V_Real(9), V_Real(0), V_Real(0), V_Real(0)}), "Trying to draw non-existing sprite.");
    EXPECT_EQ(Call("draw_sprite_ext", {V_Real(-3), V_Real(0), V_Real(0), V_Real(0), V_Real(1), V_Real(1), V_Real(0),
                  V_Real(0xFFFFFF), V_Real(1)}),
        "Trying to draw non-existing sprite.");
    EXPECT_EQ(Raised([] { F_DrawSprite(nullptr, 9, 0, 0, 0); }), "Unable to render sprite 9\n");
    EXPECT_EQ(g_Batch.count, 0);

    ASSERT_EQ(g_RunRoom, nullptr);
    EXPECT_EQ(Call("draw_sprite_tiled", {V_Real(9), V_Real(0), V_Real(0), V_Real(0)}), "<none>");
    EXPECT_EQ(Call("draw_sprite_tiled", {V_Real(sprite), V_Real(0), V_Real(0), V_Real(0)}), "<none>");
    EXPECT_EQ(g_Batch.count, 0);

    CSprite* s = Sprite_Data(sprite);
    const std::vector<RValue> part = {V_Real(sprite), V_Real(0), V_Real(0), V_Real(0), V_Real(4), V_Real(4),
        V_Real(0), V_Real(0)};
    s->m_kind = SPRITE_KIND_VECTOR;
    EXPECT_EQ(Call("draw_sprite_part", part), "draw_sprite_part: not supported for vector sprites");
    s->m_kind = SPRITE_KIND_SKELETON;
    EXPECT_EQ(Call("draw_sprite_pos", {V_Real(sprite), V_Real(0), V_Real(0), V_Real(0), V_Real(1), V_Real(0),
                  V_Real(1), V_Real(1), V_Real(0), V_Real(1), V_Real(1)}),
        "draw_sprite_pos: not supported for skeleton based sprites");
    EXPECT_EQ(g_Batch.count, 0);
    s->m_kind = SPRITE_KIND_BITMAP;
    EXPECT_EQ(Call("draw_sprite_part", part), "<none>");
    EXPECT_EQ(Pending().size(), 6u);

    // With error catching on, the builtin goes on to draw nothing.
    CatchingScope catching;
    EXPECT_EQ(Call("draw_sprite", {V_Real(9), V_Real(0), V_Real(0), V_Real(0)}), "<none>");
    EXPECT_TRUE(g_ErrorFlag);
    EXPECT_EQ(g_Batch.count, 0);
}
