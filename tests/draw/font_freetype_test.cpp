// Fonts made at run time from DejaVu Sans in the bundle: missing files, the stored range, mono
// rasterising, the glyph cache's eviction with and without a batch flush, and kerning pairs.
#include <gtest/gtest.h>

#include <ft2build.h>
#include FT_FREETYPE_H

#include <cstdio>
#include <fstream>
#include <iterator>
#include <set>
#include <utility>
#include <vector>
#include <string>

#include "draw/draw_setup.h"
#include "draw/font.h"
#include "draw/platform_font.h"
#include "draw/text_draw.h"
#include "draw/text_layout.h"
#include "gpu/batch.h"
#include "gpu/texture_page.h"
#include "os/load_save.h"
#include "draw/debug_overlay.h"
#include "script/builtin_variable.h"
#include "support/gl_fixture.h"
#include "support/temp_dir.h"

namespace {

constexpr const char* FACE = "/usr/share/fonts/truetype/dejavu/DejaVuSans.ttf";

// Gives each test a GL window, an empty font table and a temporary bundle holding one face. The
// copy is stored under a lower-case name while the tests ask for "DejaVuSans.ttf", so on a
// case-sensitive file system a successful Font_Add also depends on the name being lowered.
class FreeTypeFontTest : public GLWindowTest {
protected:
    void SetUp() override
    {
        GLWindowTest::SetUp();
        std::ifstream in(FACE, std::ios::binary);
        ASSERT_TRUE(in.good()) << FACE;
        std::ofstream out(bundle.File("dejavusans.ttf"), std::ios::binary);
        out << in.rdbuf();
        // Closed here so that the bytes are on disk before a font is read back from the bundle.
        out.close();
        LoadSave_SetBundlePrefix((bundle.Path() + "/").c_str());
        Font_Init();
        // Tests change these two switches before calling Font_Add, so both start from a known
        // value here and are put back in TearDown.
        g_FontAntialias = true;
        g_FontTexturePageSize = 1024;
    }
    void TearDown() override
    {
        // The batch goes first, since quads a test left pending may use the page of one of its
        // fonts.
        Graphics_ResetBatch();
        Font_Init();
        LoadSave_SetBundlePrefix(nullptr);
        g_FontAntialias = true;
        g_FontTexturePageSize = 1024;
    }
    // The alpha values present in the font's cache texture.
    static std::set<int> Alphas(const CFontQM* font)
    {
        std::set<int> seen;
        const GLTexture* t = font->m_cache.texture;
        // Four bytes a pixel with alpha last. The product is taken in 64 bits so that a large page
        // cannot overflow it.
        for (int64_t i = 0; i < int64_t(t->width) * t->height; i++)
            seen.insert(t->pixels[i * 4 + 3]);
        return seen;
    }
    TempDir bundle;
};

} // namespace

TEST_F(FreeTypeFontTest, MissingFilesAndDeletes)
{
    testing::internal::CaptureStdout();
    EXPECT_EQ(Font_Add("nothere.ttf", false, false, 32, 127, 12), -1);
    const std::string console = testing::internal::GetCapturedStdout();
    EXPECT_NE(console.find("FreeType :: unable to find font file nothere.ttf\n"), std::string::npos) << console;
    // A failed add takes no slot, which is why the next one gets index 0.
    EXPECT_EQ(Font_Count(), 0);
    const int32_t font = Font_Add("DejaVuSans.ttf", false, false, 32, 127, 12);
    ASSERT_EQ(font, 0);
    EXPECT_FALSE(Font_Replace(0, "nothere.ttf", 12, false, false, 32, 127));
    // A failed replace leaves the font that was there in place.
    EXPECT_TRUE(Font_Exists(0));
    EXPECT_TRUE(Font_Delete(font));
    EXPECT_FALSE(Font_Delete(font));
    // The deleted font's slot still counts, so the indices of other fonts do not move when one is
    // deleted.
    EXPECT_EQ(Font_Count(), 1);
}

TEST_F(FreeTypeFontTest, RangeIsStoredOnlyAndEveryGlyphDraws)
{
    const int32_t index = Font_Add("DejaVuSans.ttf", true, false, -5, 300, 12);
    ASSERT_GE(index, 0);
    CFontQM* font = Font_Data(index);
    // The range asked for, -5 to 300, is clamped to 0 to 255. It does not limit lookup: U+20AC is
    // 8364, far past m_last, and still gets a glyph.
    EXPECT_EQ(font->m_first, 0);
    EXPECT_EQ(font->m_last, 255);
    EXPECT_EQ(font->m_antialias, 3);
    EXPECT_EQ(font->m_texelInset, 0.0f);
    CFontGlyph* euro = font->GetGlyph(0x20AC);
    ASSERT_NE(euro, nullptr);
    EXPECT_EQ(euro->character, 0x20AC);
    EXPECT_NE(euro->x, -1); // rasterised into a cell when met
    EXPECT_GT(euro->shift, 0);
    EXPECT_GT(Alphas(font).size(), 2u); // antialiased: grey levels
    EXPECT_EQ(font->m_texture, font->m_cache.page);
    // Pairs come from the face's kerning table and sit on the later character: "V" kerns against "A".
    const CFontGlyph* v = font->GetGlyph('V');
    ASSERT_NE(v, nullptr);
    ASSERT_GT(v->kerningCount, 0);
    // The pairs follow the glyph record directly, two 16-bit values each: the earlier character,
    // then the amount to move by. They are sorted by character with no duplicates, which the
    // strict comparison in the loop checks.
    const int16_t* pairs = reinterpret_cast<const int16_t*>(v + 1);
    bool againstA = false;
    for (int i = 0; i < v->kerningCount; i++) {
        // Read as unsigned because a character from 0x8000 up would be negative as an int16_t.
        EXPECT_LT(uint16_t(pairs[i * 2]), 'V');
        if (i > 0) {
            EXPECT_LT(uint16_t(pairs[(i - 1) * 2]), uint16_t(pairs[i * 2]));
        }
        againstA |= pairs[i * 2] == 'A' && pairs[i * 2 + 1] < 0;
    }
    EXPECT_TRUE(againstA);
}

TEST_F(FreeTypeFontTest, MonoWhenTheSwitchIsOff)
{
    g_FontAntialias = false;
    const int32_t index = Font_Add("DejaVuSans.ttf", false, false, 32, 127, 14);
    ASSERT_GE(index, 0);
    CFontQM* font = Font_Data(index);
    EXPECT_EQ(font->m_antialias, 0);
    // Glyphs are rasterised when asked for, so the page has to be filled before its alpha values
    // mean anything. Curved shapes such as "g" and "@" would show grey levels if antialiasing were
    // still on.
    for (uint32_t c : {uint32_t('A'), uint32_t('g'), uint32_t('@')})
        ASSERT_NE(font->GetGlyph(c), nullptr);
    EXPECT_EQ(Alphas(font), (std::set<int>{0, 255}));
}

TEST_F(FreeTypeFontTest, EvictionFlushesOnlyForThisFramesGlyphs)
{
    g_FontTexturePageSize = 64;
    const int32_t index = Font_Add("DejaVuSans.ttf", false, false, 32, 127, 12);
    ASSERT_GE(index, 0);
    CFontQM* font = Font_Data(index);
    const int32_t cells = font->m_cache.cellCount;
    ASSERT_GE(cells, 1);
    // Below 20 cells, the capitals are enough to fill the cache without repeating, and "a" and "b"
    // are sure to be new to it.
    ASSERT_LT(cells, 20);
    // A pending quad of another texture shows whether the batch was flushed.
    auto pending = [] {
        Graphics_AllocVerts(PR_TRIANGLELIST, nullptr, VERTEX_LAYOUT_TEXTURED, 6);
        return g_Batch.count;
    };
    const char* letters = "ABCDEFGHIJKLMNOPQRSTUVWXYZ";
    // Asked for before the others, so its cell is the one used longest ago and the first to be
    // taken.
    CFontGlyph* first = font->GetGlyph(uint32_t(letters[0]));
    for (int32_t i = 1; i < cells; i++)
        font->GetGlyph(uint32_t(letters[i]));
    ASSERT_NE(first->x, -1);
    ASSERT_GT(pending(), 0);
    font->GetGlyph('a'); // takes the first glyph's cell, which this frame drew from
    EXPECT_EQ(first->x, -1);
    // The pending quads could still sample the old pixels of the cell, so they have to be drawn
    // before "a" overwrites it.
    EXPECT_EQ(g_Batch.count, 0);

    g_DebugOverlay.frameCounter++; // a new frame: the cells were last used in the one before
    ASSERT_GT(pending(), 0);
    // Taking a cell last used in an earlier frame leaves the batch alone: the count stays as it
    // was instead of dropping to 0.
    const int32_t before = g_Batch.count;
    font->GetGlyph('b');
    EXPECT_EQ(g_Batch.count, before);
    // The evicted glyph comes back into a cell when met again.
    EXPECT_EQ(font->GetGlyph(uint32_t(letters[0])), first);
    // Eviction keeps the glyph record and its address and only marks it with x = -1, so pointers
    // to glyphs stay good while cells come and go.
    EXPECT_NE(first->x, -1);
    Graphics_ResetBatch();
}

TEST_F(FreeTypeFontTest, CellsFitEvenWhenThePageIsTooSmall)
{
    g_FontTexturePageSize = 8;
    const int32_t index = Font_Add("DejaVuSans.ttf", false, false, 32, 127, 40);
    ASSERT_GE(index, 0);
    CFontQM* font = Font_Data(index);
    // An 8-pixel page cannot hold a glyph of size 40, so the texture has to grow past the size
    // asked for until at least one cell fits. With no cell at all, the lookup of "W" would have
    // nowhere to draw.
    EXPECT_GE(font->m_cache.textureWidth - 4, font->m_cache.cellWidth);
    EXPECT_GE(font->m_cache.cellCount, 1);
    ASSERT_NE(font->GetGlyph('W'), nullptr);
    EXPECT_NE(font->GetGlyph('W')->x, -1);
}

TEST_F(FreeTypeFontTest, DeletingAFontWithQuadsPendingFlushesThemFirst)
{
    const int32_t index = Font_Add("DejaVuSans.ttf", false, false, 32, 127, 12);
    ASSERT_GE(index, 0);
    Text_SetFont(index);
    char text[] = "pending";
    Text_Draw(text, -1, -1, 10, 10);
    ASSERT_GT(g_Batch.count, 0);
    // The string makes a single pending batch, so flushing it adds exactly one draw call.
    const int64_t calls = g_BatchCalls.drawCalls;
    EXPECT_TRUE(Font_Delete(index));
    EXPECT_EQ(g_Batch.count, 0); // drawn while its texture still existed
    EXPECT_EQ(g_BatchCalls.drawCalls, calls + 1);
    Text_Reset();
    // The text state still names the deleted font, and a later test must not pick it up.
    g_TextState.active = nullptr;
}

TEST_F(FreeTypeFontTest, KerningPairsAreThoseOfAskingEveryEarlierCode)
{
    const int32_t index = Font_Add("DejaVuSans.ttf", false, false, 32, 127, 16);
    ASSERT_GE(index, 0);
    CFontQM* font = Font_Data(index);
    FT_Face face = font->m_cache.face;
    ASSERT_NE(face, nullptr);
    // Over printable ASCII, the stored pairs are exactly the non-zero kernings against earlier codes.
    int64_t pairs = 0;
    // Starts at 33 because 32, the first code considered, has no earlier one to pair with.
    for (uint32_t right = 33; right < 127; right++) {
        std::vector<std::pair<int, int>> expected, stored;
        for (uint32_t left = 32; left < right; left++) {
            FT_Vector delta = {0, 0};
            FT_Get_Kerning(face, FT_Get_Char_Index(face, left), FT_Get_Char_Index(face, right), FT_KERNING_DEFAULT,
                &delta);
            // FreeType gives kerning in 64ths of a pixel, and this rounds up to whole pixels: -70
            // gives (-70 + 63) >> 6 = -1, while -40 gives 23 >> 6 = 0 and makes no pair.
            const int amount = int((delta.x + 63) >> 6);
            if (delta.x != 0 && amount != 0)
                expected.emplace_back(int(left), amount);
        }
        const CFontGlyph* g = nullptr;
        // Walks the glyph array instead of calling GetGlyph, which would rasterise each character
        // and move it out of the x = -1, y = -1 state looked for here.
        for (int32_t i = 0; i < font->m_glyphCount; i++)
            if (font->m_glyphs[i]->character == right && font->m_glyphs[i]->x == -1 && font->m_glyphs[i]->y == -1)
                g = font->m_glyphs[i];
        ASSERT_NE(g, nullptr) << right;
        const int16_t* p = reinterpret_cast<const int16_t*>(g + 1);
        for (int i = 0; i < g->kerningCount; i++)
            if (uint16_t(p[i * 2]) >= 32)
                stored.emplace_back(uint16_t(p[i * 2]), p[i * 2 + 1]);
        EXPECT_EQ(stored, expected) << "right " << char(right);
        pairs += int64_t(expected.size());
    }
    // Two empty lists would compare equal for each character, so a floor on the total shows that
    // real kerning was compared.
    EXPECT_GT(pairs, 20);
}

TEST_F(FreeTypeFontTest, DescriptionsOfAddedFonts)
{
    const struct {
        bool bold, italic;
        int32_t style;
    } cases[] = {{false, false, 0}, {true, false, FONT_STYLE_BOLD}, {false, true, FONT_STYLE_ITALIC},
        {true, true, FONT_STYLE_BOLD | FONT_STYLE_ITALIC}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.style);
        // The same regular face is loaded in each case, so the style must come from the flags
        // passed in and not from the file.
        const int32_t font = Font_Add("DejaVuSans.ttf", c.bold, c.italic, 32, 127, 12.5f);
        ASSERT_GE(font, 0);
        TFont* description = Font_Data(font)->MakeTFont();
        EXPECT_STREQ(description->GetName(), "DejaVuSans.ttf");
        EXPECT_NE(description->GetName(), Font_Data(font)->m_faceName) << "a copy of its own";
        EXPECT_EQ(description->GetSize(), 12.5f);
        EXPECT_EQ(description->GetStyle(), c.style);
        EXPECT_EQ(description->GetProperty(), 0);
        EXPECT_EQ(description->GetHandle(), nullptr);
        // MakeTFont hands over an object that the caller has to delete.
        delete description;
    }
}

TEST(PlatformFont, SettersKeepCopiesAndAssignTakesEveryField)
{
    TFont* blank = new TFont();
    EXPECT_EQ(blank->GetName(), nullptr);
    EXPECT_EQ(blank->GetSize(), 0.0f);
    EXPECT_EQ(blank->GetStyle(), 0);
    EXPECT_EQ(blank->GetProperty(), 0);

    char name[] = "first";
    TFont* font = new TFont();
    font->SetName(name);
    // Changing the caller's buffer after the call shows that SetName copied the text rather than
    // keeping the pointer.
    name[0] = 'X';
    EXPECT_STREQ(font->GetName(), "first");
    font->SetName("second");
    EXPECT_STREQ(font->GetName(), "second");
    font->SetSize(9.0f);
    font->SetStyle(FONT_STYLE_ITALIC);
    font->SetProperty(42);

    IZyFont* other = blank;
    other->Assign(font);
    EXPECT_STREQ(blank->GetName(), "second");
    EXPECT_NE(blank->GetName(), font->GetName());
    EXPECT_EQ(blank->GetSize(), 9.0f);
    EXPECT_EQ(blank->GetStyle(), FONT_STYLE_ITALIC);
    EXPECT_EQ(blank->GetProperty(), 42);
    delete font;
    EXPECT_STREQ(blank->GetName(), "second") << "the copy outlives its source";
    // Assigning from a font with no name must clear the old name, not leave "second" behind.
    font = new TFont();
    blank->Assign(font);
    EXPECT_EQ(blank->GetName(), nullptr);
    EXPECT_EQ(blank->GetSize(), 0.0f);
    delete font;
    // Deleting through the interface is defined only while IZyFont has a virtual destructor.
    delete static_cast<IZyFont*>(blank);
}

TEST_F(FreeTypeFontTest, FacesFoundByTheirStyleBits)
{
    const std::string dir = "/usr/share/fonts/truetype/dejavu/";
    // FreeType's bits: italic 1, bold 2.
    const struct {
        const char* file;
        int32_t style;
        int32_t face;
    } cases[] = {
        {"DejaVuSans.ttf", 0, 0}, {"DejaVuSans.ttf", 1, -1}, {"DejaVuSans.ttf", 2, -1},
        {"DejaVuSans-Bold.ttf", 2, 0}, {"DejaVuSans-Bold.ttf", 0, -1}, {"DejaVuSans-Oblique.ttf", 1, 0},
        {"DejaVuSans-BoldOblique.ttf", 3, 0}, {"DejaVuSans-BoldOblique.ttf", 2, -1},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(std::string(c.file) + " style " + std::to_string(c.style));
        std::ifstream in(dir + c.file, std::ios::binary);
        const std::vector<uint8_t> bytes((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
        ASSERT_FALSE(bytes.empty());
        // The style bits must match exactly, not merely be included: asking for bold (2) finds
        // nothing in the bold oblique file, whose bits are 3. The answer is the index of the face
        // within the file, or -1.
        EXPECT_EQ(FontFile_FindFaceByStyle(bytes.data(), int64_t(bytes.size()), c.style), c.face);
    }
    // Bytes that FreeType cannot open, and no bytes at all, answer -1 just like a style that is
    // not there.
    const uint8_t junk[] = "not a font file at all";
    EXPECT_EQ(FontFile_FindFaceByStyle(junk, sizeof junk, 0), -1);
    EXPECT_EQ(FontFile_FindFaceByStyle(nullptr, 0, 0), -1);
}
