// The "FONT" chunk read through the game-data load in both forms: settings, glyphs in place, the sheet
// entry, empty slots, name lookup, measuring and the U+25AF fallback.
#include "support/game_load_fixture.h"

#include <cmath>
#include <cstring>

#include "draw/font.h"
#include "gamedata/gamedata_fonts.h"
#include "gpu/batch.h"

namespace {

GDFontGlyph Glyph(uint16_t c, int16_t shift, int16_t h = 10)
{
    GDFontGlyph g;
    g.character = c;
    g.x = int16_t(c % 16 * 8);
    g.y = 2;
    g.w = 6;
    g.h = h;
    g.shift = shift;
    g.offset = 1;
    return g;
}

} // namespace

TEST_F(GameLoadTest, FontRecordsInBothForms)
{
    for (uint8_t version : {uint8_t(16), uint8_t(17)}) {
        SCOPED_TRACE(int(version));
        const bool newer = version == 17;
        GDHeader h;
        h.version = version;
        GDWriter w = Begin(h);
        GDFont a;
        a.name = "fnt_hud";
        a.faceName = "DejaVu Sans";
        a.sizeWord = newer ? 0xC1380000u : 12u;
        a.bold = true;
        a.range = 0x03010020u;
        a.last = 200;
        a.xScale = 1.5f;
        a.yScale = 2.0f;
        a.ascenderOffset = 3;
        a.sheetEntry = {4, 6, 100, 50, 0, 0, 100, 50, 100, 50, 0};
        a.glyphs = {Glyph('A', 7, 9), Glyph('B', 7, 14), Glyph('C', 7, 11)};
        a.glyphs[1].kerning = {{'A', -2}, {'C', 1}};
        GDFont b;
        b.name = "fnt_small";
        b.sizeWord = 12;
        b.range = 0x41;
        b.glyphs = {Glyph(' ', 4), Glyph(0x25AF, 9)};
        GDFont empty;
        empty.present = false;
        GD_WriteFonts(w, {a, empty, b}, newer);
        Finish(w);
        ASSERT_TRUE(Load()) << m_output;

        ASSERT_EQ(Font_Count(), 3);
        EXPECT_EQ(Font_CountLoaded(), 2);
        EXPECT_FALSE(Font_Exists(1));
        EXPECT_EQ(Font_Data(1), nullptr);
        EXPECT_STREQ(Font_GetName(1), "<undefined>");
        EXPECT_STREQ(Font_GetName(7), "<undefined>");
        EXPECT_EQ(Font_Find("fnt_small"), 2);
        EXPECT_EQ(Font_Find("FNT_SMALL"), -1);
        EXPECT_EQ(Font_Find("<undefined>"), -1);

        CFontQM* font = Font_Data(0);
        ASSERT_NE(font, nullptr);
        EXPECT_STREQ(font->m_faceName, "DejaVu Sans");
        EXPECT_EQ(font->m_size, newer ? 11.5f : 12.0f);
        EXPECT_TRUE(font->m_bold);
        EXPECT_FALSE(font->m_italic);
        EXPECT_EQ(font->m_first, 32);
        EXPECT_EQ(font->m_charset, 1);
        EXPECT_EQ(font->m_antialias, 2);
        EXPECT_EQ(font->m_last, 200);
        EXPECT_EQ(font->m_ascenderOffset, newer ? 3 : 0);
        EXPECT_EQ(font->m_lineHeight, 14);
        EXPECT_EQ(font->m_sheetWidth, 100);
        EXPECT_EQ(font->m_sheetHeight, 50);
        ASSERT_NE(font->m_pageEntry, nullptr);
        EXPECT_EQ(font->m_pageEntry->sourceX, 4);
        ASSERT_EQ(font->m_glyphCount, 3);
        // Glyphs stay in the file image; kerning pairs ride along only in the newer form.
        CFontGlyph* glyphB = font->GetGlyph('B');
        ASSERT_NE(glyphB, nullptr);
        EXPECT_GE(reinterpret_cast<uint8_t*>(glyphB), m_file.data());
        EXPECT_LT(reinterpret_cast<uint8_t*>(glyphB), m_file.data() + m_file.size());
        EXPECT_EQ(glyphB->kerningCount, newer ? 2 : 0);
        if (newer) {
            EXPECT_EQ(reinterpret_cast<const int16_t*>(glyphB + 1)[1], -2);
        }
        // Truncated after every glyph: 10, 20, 30 rather than 31.5.
        const uint32_t abc[] = {'A', 'B', 'C', 0};
        EXPECT_EQ(font->TextWidth(abc), 30);
        EXPECT_EQ(font->TextHeight(abc), 28);
        // No U+25AF here: an unknown code point has no glyph and no advance.
        EXPECT_EQ(font->GetGlyph('Z'), nullptr);
        EXPECT_EQ(font->GlyphAdvance('Z'), 0);

        CFontQM* small = Font_Data(2);
        ASSERT_NE(small, nullptr);
        EXPECT_EQ(small->m_first, 65);
        EXPECT_EQ(small->m_charset, 0);
        EXPECT_EQ(small->m_antialias, 0);
        EXPECT_EQ(small->m_size, 12.0f);
        ASSERT_NE(small->GetGlyph('Q'), nullptr);
        EXPECT_EQ(small->GetGlyph('Q')->character, 0x25AF);
        EXPECT_EQ(small->GlyphAdvance(0x20AC), 9);
    }
}

// A copy takes each glyph with its kerning pairs; a negative pair count in the file means none, as the
// chunk reader takes it, so the copy holds the record alone.
TEST_F(GameLoadTest, ACopiedFontTakesEachGlyphWithItsPairs)
{
    GDHeader h;
    h.version = 17;
    GDWriter w = Begin(h);
    GDFont a;
    a.glyphs = {Glyph('A', 7, 9), Glyph('B', 5, 14), Glyph('C', 3, 11)};
    a.glyphs[0].kerning = {{'B', -2}, {'C', 1}};
    a.glyphs[1].kerning = {{'A', 4}};
    GD_WriteFonts(w, {a}, true);
    Finish(w);
    ASSERT_TRUE(Load()) << m_output;
    CFontQM* font = Font_Data(0);
    ASSERT_NE(font, nullptr);
    struct Case {
        uint32_t character;
        int16_t count; // written into the glyph record before the copy
        int16_t pairs; // pairs the copy carries after the record
    } cases[] = {{'A', 2, 2}, {'B', -3, 0}, {'C', INT16_MIN, 0}};
    for (const Case& c : cases)
        font->GetGlyph(c.character)->kerningCount = c.count;
    CFontQM* copy = CFontQM::Create();
    copy->CopyFrom(font);
    ASSERT_EQ(copy->m_glyphCount, 3);
    for (const Case& c : cases) {
        SCOPED_TRACE(c.character);
        const CFontGlyph* from = font->GetGlyph(c.character);
        const CFontGlyph* to = copy->GetGlyph(c.character);
        ASSERT_NE(to, nullptr);
        EXPECT_NE(to, from);
        EXPECT_EQ(std::memcmp(to, from, sizeof(CFontGlyph) + size_t(c.pairs) * 4), 0);
    }
    // Glyphs lie end to end in the copy's block: each next one starts after the pairs of the one before.
    const uint8_t* b = reinterpret_cast<const uint8_t*>(copy->GetGlyph('B'));
    EXPECT_EQ(b - reinterpret_cast<const uint8_t*>(copy->GetGlyph('A')), ptrdiff_t(sizeof(CFontGlyph) + 8));
    EXPECT_EQ(reinterpret_cast<const uint8_t*>(copy->GetGlyph('C')) - b, ptrdiff_t(sizeof(CFontGlyph)));
    uint32_t abc[] = {'A', 'B', 'C', 0};
    EXPECT_EQ(copy->TextWidth(abc), font->TextWidth(abc));
    CFontQM::Delete(copy);
}

// The scales come from the file as floats: measures past the integer range are held at its ends and NaN
// measures nothing.
TEST_F(GameLoadTest, FontScalesOfAnyValueGiveMeasuresInRange)
{
    struct Case {
        float xScale, yScale;
        int32_t width, height; // of "AB": two 7-pixel advances, glyphs 10 high
    } cases[] = {
        {1e30f, -1e30f, INT32_MAX, INT32_MIN},
        {-1e30f, 1e30f, INT32_MIN, INT32_MAX},
        {std::nanf(""), std::nanf(""), 0, 0},
        {-2.0f, 0.5f, -28, 5},
    };
    GDWriter w = Begin();
    std::vector<GDFont> fonts;
    for (const Case& c : cases) {
        GDFont f;
        f.xScale = c.xScale;
        f.yScale = c.yScale;
        f.glyphs = {Glyph('A', 7), Glyph('B', 7)};
        fonts.push_back(f);
    }
    GD_WriteFonts(w, fonts, false);
    Finish(w);
    ASSERT_TRUE(Load()) << m_output;
    const uint32_t ab[] = {'A', 'B', 0};
    for (int32_t i = 0; i < int32_t(std::size(cases)); i++) {
        SCOPED_TRACE(i);
        CFontQM* font = Font_Data(i);
        ASSERT_NE(font, nullptr);
        EXPECT_EQ(font->TextWidth(ab), cases[i].width);
        EXPECT_EQ(font->TextHeight(ab), cases[i].height);
    }
}

TEST_F(GameLoadTest, FontRecordsOutsideTheFileFailTheLoad)
{
    GDHeader h;
    h.version = 17;
    GDWriter w = Begin(h);
    GDFont a;
    a.glyphs = {Glyph('A', 7)};
    GD_WriteFonts(w, {a}, true);
    Finish(w);
    // The glyph offset (word 12 of the newer record) now points past the end of the file.
    size_t at = 0;
    for (size_t i = 0; i + 4 <= m_file.size(); i++)
        if (std::memcmp(m_file.data() + i, "FONT", 4) == 0)
            at = i + 8;
    ASSERT_NE(at, 0u);
    const uint32_t recordAt = U32At(at + 4);
    const uint32_t past = uint32_t(m_file.size() + 64);
    std::memcpy(m_file.data() + recordAt + 48, &past, 4);
    EXPECT_FALSE(Load());
    EXPECT_NE(m_output.find("FONT"), std::string::npos) << m_output;
    EXPECT_EQ(Font_CountLoaded(), 0);
    EXPECT_EQ(Font_Data(0), nullptr);
}
