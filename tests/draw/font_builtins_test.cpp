// The font builtins of the resource family and tileset_get_name over a loaded game: getters and their
// defaults, fonts added from a face file and from sprites, the order of the replace checks with error
// catching, deletion, and the anti-aliasing switch.
#include <cmath>
#include <cstdio>
#include <string>
#include <vector>

#include "draw/font.h"
#include "gamedata/gamedata_fonts.h"
#include "gamedata/gamedata_rooms.h"
#include "gamedata/gamedata_sprites.h"
#include "resource_builtin_fixture.h"
#include "room/tileset_name_builtin.h"
#include "support/builtin_calls.h"

namespace {

// Runs the font builtins over a small game with one font, one sprite and one background, each at
// index 0. Fonts added by a test therefore start at index 1.
class FontBuiltinsTest : public ResourceBuiltinTest {
protected:
    void SetUp() override
    {
        ResourceBuiltinTest::SetUp();
        GDWriter w = Begin();
        // The page items are written first because the sprite's frames refer to the values
        // returned here. The two 8 by 8 cells lie side by side on the 16 by 8 texture.
        std::vector<size_t> items = GD_WritePageItems(w, {GDPageItem{0, 0, 8, 8, 0, 0, 8, 8, 8, 8, 0},
                                                             GDPageItem{8, 0, 8, 8, 0, 0, 8, 8, 8, 8, 0}});
        GDSprite glyphs;
        glyphs.name = "glyphs";
        glyphs.width = glyphs.height = 8;
        // The bounding box edges are inclusive, so a sprite 8 wide ends at 7.
        glyphs.bboxRight = glyphs.bboxBottom = 7;
        glyphs.frames = {uint32_t(items[0]), uint32_t(items[1])};
        GD_WriteSprites(w, {glyphs}, true);
        GDBackground tiles;
        tiles.name = "tiles";
        // The background only has to supply a name for tileset_get_name, so it has no image.
        tiles.hasItem = false;
        GD_WriteBackgrounds(w, {tiles});
        GDFont font;
        font.name = "body";
        font.faceName = "Serif Face";
        font.sizeWord = 11;
        font.bold = true;
        font.range = 40;
        font.last = 90;
        GD_WriteFonts(w, {font}, true);
        GD_WriteTextures(w, {{0, 0, GD_PngImage(16, 8, std::vector<uint32_t>(16 * 8, 0xFFFFFFFFu))}}, true);
        Finish(w);
        // Loading comes after Finish, once every section has been written.
        LoadAndRegister();
    }
    void TearDown() override
    {
        // The switch is a global that a test may leave off if it stops early, so it is put back on
        // here.
        g_FontAntialias = true;
        ResourceBuiltinTest::TearDown();
    }
    // Whether the font has a glyph of its own for the character.
    static bool HasGlyph(int32_t font, uint32_t c)
    {
        // The lookup may give back a glyph for another character, so the glyph's own character is
        // compared as well. The font index must exist, since its data is used unchecked.
        const CFontGlyph* g = Font_Data(font)->GetGlyph(c);
        return g && g->character == c;
    }
    double Caught(const char* name, std::vector<RValue> args, bool* raised)
    {
        // While this scope lives, a raised error is caught and the builtin carries on to a result.
        // The flag is read before the scope ends.
        CatchingScope catching;
        double value = Real(name, std::move(args));
        *raised = g_ErrorFlag;
        return value;
    }
};

} // namespace

TEST_F(FontBuiltinsTest, GettersOfAFontAndOfIndicesThatNameNone)
{
    EXPECT_EQ(Real("font_exists", {V_Real(0)}), 1);
    EXPECT_EQ(Text("font_get_name", {V_Real(0)}), "body");
    EXPECT_EQ(Text("font_name", {V_Real(0)}), "body");
    EXPECT_EQ(Text("font_get_fontname", {V_Real(0)}), "Serif Face");
    EXPECT_EQ(Real("font_get_size", {V_Real(0)}), 11);
    EXPECT_EQ(Real("font_get_bold", {V_Real(0)}), 1);
    EXPECT_EQ(Real("font_get_italic", {V_Real(0)}), 0);
    EXPECT_EQ(Real("font_get_first", {V_Real(0)}), 40);
    EXPECT_EQ(Real("font_get_last", {V_Real(0)}), 90);
    // One index below the range, one just past the only font, and one far beyond it.
    for (double missing : {-1.0, 1.0, 1e9}) {
        SCOPED_TRACE(missing);
        EXPECT_EQ(Real("font_exists", {V_Real(missing)}), 0);
        EXPECT_EQ(Text("font_get_name", {V_Real(missing)}), "<undefined>");
        EXPECT_EQ(Text("font_get_fontname", {V_Real(missing)}), "");
        EXPECT_EQ(Real("font_get_size", {V_Real(missing)}), 0);
        EXPECT_EQ(Real("font_get_bold", {V_Real(missing)}), 0);
        EXPECT_EQ(Real("font_get_italic", {V_Real(missing)}), 0);
        // A missing font gives -1 for both ends of its range, where size, bold and italic give 0.
        EXPECT_EQ(Real("font_get_first", {V_Real(missing)}), -1);
        EXPECT_EQ(Real("font_get_last", {V_Real(missing)}), -1);
    }

    // tileset_get_name: the background's name, or "<undefined>".
    for (auto [index, name] : {std::pair{0.0, "tiles"}, std::pair{1.0, "<undefined>"}, std::pair{-1.0, "<undefined>"}}) {
        RValue result = Builtin_CallFunction(F_TilesetGetName, {V_Real(index)});
        // The result is a string even for a missing background, and its kind is checked before the
        // text is read.
        ASSERT_EQ(result.kind, uint32_t(VALUE_STRING)) << index;
        EXPECT_EQ(V_Text(result), name);
        RValue_Release(&result);
    }
}

TEST_F(FontBuiltinsTest, FontsAddedFromAFaceFollowTheAntialiasSwitch)
{
    EXPECT_EQ(Real("font_add_get_enable_aa"), 1) << "on at start";
    std::string face = ReadWholeFile("/usr/share/fonts/truetype/dejavu/DejaVuSans.ttf");
    ASSERT_FALSE(face.empty());
    {
        // The face is copied into the bundle folder, where font_add finds it by its bare name. The
        // file is closed before the builtin opens it.
        FILE* f = std::fopen(BundleFile("face.ttf").c_str(), "wb");
        ASSERT_NE(f, nullptr);
        std::fwrite(face.data(), 1, face.size(), f);
        std::fclose(f);
    }
    EXPECT_EQ(Real("font_add", {V_String("no such face.ttf"), V_Real(14), V_Real(0), V_Real(0), V_Real(32),
                                   V_Real(127)}),
        -1);
    // Arguments (name, size, bold, italic, first, last) reach the font in Font_Add's order.
    int32_t added = int32_t(Real("font_add", {V_String("face.ttf"), V_Real(14.5), V_Real(0), V_Real(1),
                                                 V_Real(48), V_Real(57)}));
    // The loaded font holds index 0, and the failed add before this took no slot, so the first
    // success gets 1.
    ASSERT_EQ(added, 1);
    EXPECT_EQ(Text("font_get_fontname", {V_Real(added)}), "face.ttf");
    // The fractional size is kept and not rounded to a whole number.
    EXPECT_EQ(Real("font_get_size", {V_Real(added)}), 14.5);
    EXPECT_EQ(Real("font_get_bold", {V_Real(added)}), 0);
    EXPECT_EQ(Real("font_get_italic", {V_Real(added)}), 1);
    EXPECT_EQ(Real("font_get_first", {V_Real(added)}), 48);
    EXPECT_EQ(Real("font_get_last", {V_Real(added)}), 57);
    EXPECT_NE(Font_Data(added)->m_antialias, 0);

    Call("font_add_enable_aa", {V_Real(0)});
    EXPECT_EQ(Real("font_add_get_enable_aa"), 0);
    int32_t plain = int32_t(Real("font_add", {V_String("face.ttf"), V_Real(8), V_Real(0), V_Real(0), V_Real(32),
                                                 V_Real(127)}));
    // A font takes the switch as it stands when it is added, so this one is plain while the
    // earlier one was made with anti-aliasing.
    EXPECT_EQ(Font_Data(plain)->m_antialias, 0);
    Call("font_add_enable_aa", {V_Real(1)});
    EXPECT_EQ(Real("font_add_get_enable_aa"), 1);
}

TEST_F(FontBuiltinsTest, SpriteFontsAndTheOrderOfTheirChecks)
{
    // Only the sprite index exists; the other two name nothing in the loaded game.
    const int32_t glyphs = 0, noSprite = 9, noFont = 7;
    EXPECT_EQ(Call("font_add_sprite", {V_Real(noSprite), V_Real(65), V_Real(1), V_Real(0)}),
        "Trying to create font from non-existing sprite.");
    EXPECT_EQ(Call("font_add_sprite_ext", {V_Real(noSprite), V_String("ab"), V_Real(1), V_Real(0)}),
        "Trying to create font from non-existing sprite.");
    bool raised = false;
    // With catching on, the same call returns -1 in place of a new font index.
    EXPECT_EQ(Caught("font_add_sprite", {V_Real(noSprite), V_Real(65), V_Real(1), V_Real(0)}, &raised), -1);
    EXPECT_TRUE(raised);
    EXPECT_EQ(Font_Count(), 1) << "no font was made";

    int32_t made = int32_t(Real("font_add_sprite", {V_Real(glyphs), V_Real(65), V_Real(1), V_Real(1)}));
    ASSERT_EQ(made, 1);
    // The two frames are assigned to characters counting up from 65, so the font holds 'A' and
    // 'B'.
    EXPECT_TRUE(HasGlyph(made, 'A') && HasGlyph(made, 'B'));
    // 'F' is character 70, the first character used by the plain replacement below, so its
    // presence shows whether a replacement took place.
    EXPECT_FALSE(HasGlyph(made, 'F'));
    // The extended form takes its characters from the string, one for each frame, instead of
    // counting up from a first one.
    int32_t madeExt = int32_t(Real("font_add_sprite_ext", {V_Real(glyphs), V_String("xy"), V_Real(0), V_Real(0)}));
    EXPECT_EQ(madeExt, 2);
    EXPECT_EQ(Real("font_exists", {V_Real(madeExt)}), 1);

    for (const char* name : {"font_replace_sprite", "font_replace_sprite_ext"}) {
        SCOPED_TRACE(name);
        // Builds the arguments for either builtin: the third is the string "AB" for the extended
        // form and the first character 70 for the other.
        auto args = [&](int32_t font, int32_t sprite) {
            return std::vector<RValue>{V_Real(font), V_Real(sprite),
                std::string(name).ends_with("ext") ? V_String("AB") : V_Real(70), V_Real(1), V_Real(0)};
        };
        // The missing font is reported first, even with the sprite missing too.
        EXPECT_EQ(Call(name, args(noFont, noSprite)), "Trying to replace non-existing font.");
        EXPECT_EQ(Call(name, args(noFont, glyphs)), "Trying to replace non-existing font.");
        // Caught, the builtin goes on to the sprite check: a result is set either way.
        EXPECT_EQ(Caught(name, args(noFont, noSprite), &raised), 0);
        EXPECT_TRUE(raised);
        // An existing font and a missing sprite: the sprite's message, 0, and the font kept.
        EXPECT_EQ(Call(name, args(made, noSprite)), "Trying to replace font from non-existing sprite.");
        EXPECT_EQ(Caught(name, args(made, noSprite), &raised), 0);
        EXPECT_TRUE(raised);
        EXPECT_FALSE(HasGlyph(made, 'F')) << "the font is unchanged";
        EXPECT_EQ(Real(name, args(madeExt, glyphs)), 1);
        // The plain form maps the two frames from 70, so 'F' appears. The extended form then
        // replaces the same font from "AB" and 'F' is gone.
        EXPECT_EQ(HasGlyph(madeExt, 'F'), !std::string(name).ends_with("ext")) << "replaced from 70 first";
    }
    // This depends on the loop order, with the extended form running second.
    EXPECT_TRUE(HasGlyph(madeExt, 'A')) << "replaced from \"AB\" last";
    EXPECT_FALSE(HasGlyph(madeExt, 'F'));

    EXPECT_EQ(Call("font_delete", {V_Real(noFont)}), "Trying to delete non-existing font.");
    // Deleting a missing font raises, and when that is caught the result is 0, where a successful
    // delete gives 1.
    EXPECT_EQ(Caught("font_delete", {V_Real(noFont)}, &raised), 0);
    EXPECT_EQ(Real("font_delete", {V_Real(made)}), 1);
    EXPECT_EQ(Real("font_exists", {V_Real(made)}), 0);
    // Once deleted, the index is treated like one that never existed, so a second delete raises.
    EXPECT_EQ(Call("font_delete", {V_Real(made)}), "Trying to delete non-existing font.");
}
