// Text drawing on the pending vertices of the batch: quads with their border and texel inset, the
// alignments of the plain and transformed draws, the axis-aligned and rotated paths, alpha, missing
// glyphs and sprite fonts; and one read back from the window.
#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <string>
#include <vector>

#include "core/run_state.h"
#include "draw/draw_setup.h"
#include "gpu/batch.h"
#include "draw/font.h"
#include "sprite/sprite_table.h"
#include "draw/text_draw.h"
#include "draw/text_layout.h"
#include "gpu/texture_page.h"
#include "support/gl_fixture.h"
#include "support/text_font_fixture.h"

namespace {

const BatchVertex* Vertices()
{
    return reinterpret_cast<const BatchVertex*>(g_Batch.memory);
}

// Draws through a copy, as callers do, and answers the vertices written.
template <typename F>
std::vector<BatchVertex> Drawn(F draw)
{
    Graphics_Flush();
    draw();
    std::vector<BatchVertex> out(Vertices(), Vertices() + g_Batch.count);
    Graphics_ResetBatch();
    return out;
}

std::vector<char> Copy(const char* text)
{
    return std::vector<char>(text, text + strlen(text) + 1);
}

// A 128 × 128 opaque white page and a sheet entry at (10, 20) on it.
class TextDrawTest : public GLWindowTest {
protected:
    void SetUp() override
    {
        GLWindowTest::SetUp();
        std::vector<uint32_t> white(128 * 128, 0xFFFFFFFFu);
        page = Texture_CreateFromData(128, 128, reinterpret_cast<const uint8_t*>(white.data()), 128 * 128 * 4);
        ASSERT_GE(page, 0);
        entry = TexturePageEntry{10, 20, 100, 100, 0, 0, 100, 100, 100, 100, int16_t(page)};
        Install(10, true);
        Draw_SetColour(0x123456);
        Draw_SetAlpha(1.0f);
        GameData_NewFormat = true;
    }
    void TearDown() override
    {
        Graphics_ResetBatch();
        Font_Init();
        Text_Reset();
        g_TextState.active = nullptr;
        Texture_Free(page);
        GameData_NewFormat = false;
    }
    CFontQM* Install(int16_t advance, bool missingGlyph)
    {
        CFontQM* font = TextFont_Make(advance, missingGlyph);
        font->m_pageEntry = &entry;
        TextFont_Install(font);
        return font;
    }
    int32_t page = -1;
    TexturePageEntry entry{};
};

} // namespace

TEST_F(TextDrawTest, GlyphQuadsWithBorderAndInset)
{
    CFontQM* font = Font_Data(0);
    font->m_texelInset = 0.5f;
    std::vector<char> text = Copy("AB");
    std::vector<BatchVertex> v = Drawn([&] { Text_Draw(text.data(), -1, -1, 100, 50); });
    ASSERT_EQ(v.size(), 12u);
    const CFontGlyph* a = font->GetGlyph('A');
    // Top-left, top-right, bottom-right; bottom-right, bottom-left, top-left.
    EXPECT_FLOAT_EQ(v[0].x, 100 - 1 - 0.5f);
    EXPECT_FLOAT_EQ(v[0].y, 50 - 1 - 0.5f);
    EXPECT_FLOAT_EQ(v[1].x, 100 - 1 + 0.5f + 8);
    EXPECT_FLOAT_EQ(v[2].y, 50 - 1 + 0.5f + 14);
    EXPECT_FLOAT_EQ(v[4].x, v[0].x);
    EXPECT_FLOAT_EQ(v[4].y, v[2].y);
    EXPECT_EQ(std::memcmp(&v[3], &v[2], sizeof(BatchVertex)), 0);
    EXPECT_EQ(std::memcmp(&v[5], &v[0], sizeof(BatchVertex)), 0);
    const float texel = 1.0f / 128;
    EXPECT_FLOAT_EQ(v[0].u, (10 + a->x - 1 - 0.5f) * texel);
    EXPECT_FLOAT_EQ(v[0].v, (20 + a->y - 1 - 0.5f) * texel);
    EXPECT_FLOAT_EQ(v[2].u, (10 + a->x - 1 + 8 + 0.5f) * texel);
    EXPECT_FLOAT_EQ(v[2].v, (20 + a->y - 1 + 14 + 0.5f) * texel);
    EXPECT_FLOAT_EQ(v[6].x, v[0].x + 10); // B follows one advance later
    EXPECT_EQ(v[0].colour, 0xFF123456u);
}

TEST_F(TextDrawTest, AlphaIsClampedToAByte)
{
    std::vector<char> text = Copy("A");
    Draw_SetAlpha(1.5f);
    EXPECT_EQ(Drawn([&] { Text_Draw(text.data(), -1, -1, 0, 0); })[0].colour >> 24, 255u);
    text = Copy("A");
    Draw_SetAlpha(-0.2f);
    EXPECT_EQ(Drawn([&] { Text_Draw(text.data(), -1, -1, 0, 0); })[0].colour >> 24, 0u);
}

TEST_F(TextDrawTest, AlignmentOfPlainAndTransformedDraws)
{
    Install(5, true);
    std::vector<char> text = Copy("A");
    Text_SetHAlign(1);
    // A 5-pixel line: -2 by integer division, -2.5 × xscale transformed.
    EXPECT_FLOAT_EQ(Drawn([&] { Text_Draw(text.data(), -1, -1, 100, 50); })[0].x, 100 - 2 - 1);
    text = Copy("A");
    EXPECT_FLOAT_EQ(Drawn([&] { Text_DrawTransformed(text.data(), -1, -1, 100, 50, 1, 1, 0); })[0].x, 100 - 2.5f - 1);
    text = Copy("A");
    EXPECT_FLOAT_EQ(Drawn([&] { Text_DrawTransformed(text.data(), -1, -1, 100, 50, 2, 1, 0); })[0].x, 100 - 5 - 2);
    Text_SetHAlign(2);
    text = Copy("A");
    EXPECT_FLOAT_EQ(Drawn([&] { Text_Draw(text.data(), -1, -1, 100, 50); })[0].x, 100 - 5 - 1);

    Text_SetHAlign(0);
    Text_SetVAlign(1);
    text = Copy("A\nA\nA");
    std::vector<BatchVertex> v = Drawn([&] { Text_Draw(text.data(), 15, -1, 100, 100); });
    ASSERT_EQ(v.size(), 18u);
    EXPECT_FLOAT_EQ(v[0].y, 100 - 22 - 1);
    EXPECT_FLOAT_EQ(v[12].y, 100 - 22 - 1 + 30);
    text = Copy("A\nA\nA");
    // Transformed at angle 0: the line top is y - yscale.
    EXPECT_FLOAT_EQ(Drawn([&] { Text_DrawTransformed(text.data(), 15, -1, 100, 100, 1, 1, 0); })[0].y,
        100 - 22.5f - 1);
    Text_SetVAlign(2);
    text = Copy("A\nA\nA");
    EXPECT_FLOAT_EQ(Drawn([&] { Text_Draw(text.data(), 15, -1, 100, 100); })[0].y, 100 - 45 - 1);
}

TEST_F(TextDrawTest, SmallAnglesTakeTheAxisAlignedPath)
{
    std::vector<char> text = Copy("A");
    std::vector<BatchVertex> flat = Drawn([&] { Text_DrawTransformed(text.data(), -1, -1, 100, 50, 1, 1, 0.0005f); });
    text = Copy("A");
    std::vector<BatchVertex> turned = Drawn([&] { Text_DrawTransformed(text.data(), -1, -1, 100, 50, 1, 1, 0.002f); });
    ASSERT_EQ(flat.size(), 6u);
    ASSERT_EQ(turned.size(), 6u);
    // The aligned quad's top is y - yscale, its corners exactly level.
    EXPECT_FLOAT_EQ(flat[0].y, 49);
    EXPECT_FLOAT_EQ(flat[1].y, 49);
    // The rotated quad's top-left is at the pen + 1 and its top edge slopes by the angle.
    EXPECT_NEAR(turned[0].y, 51, 1e-3);
    EXPECT_NE(turned[1].y, turned[0].y);
    EXPECT_NEAR(turned[1].y - turned[0].y, -8 * std::sin(0.002f * 0.017453292f), 1e-4);
}

TEST_F(TextDrawTest, MissingGlyphsTakeNoSpace)
{
    Install(10, false);
    std::vector<char> text = Copy("A\xE2\x82\xAC" "B");
    std::vector<BatchVertex> v = Drawn([&] { Text_Draw(text.data(), -1, -1, 100, 50); });
    ASSERT_EQ(v.size(), 12u);
    EXPECT_FLOAT_EQ(v[6].x, v[0].x + 10);
}

TEST_F(TextDrawTest, ColourCornersSpreadOverTheLineOnScreen)
{
    // Solid blocks: the glyph boxes cover their whole quads, borders and all.
    CFontQM* font = Font_Data(0);
    for (int32_t i = 0; i < font->m_glyphCount; i++) {
        font->m_glyphs[i]->w = 9;
        font->m_glyphs[i]->h = 12;
    }
    std::vector<char> text = Copy("HHHHHHHHHH");
    Draw_SetAlpha(1.0f);
    const uint32_t red = 0x0000FF, blue = 0xFF0000;
    Text_DrawColour(text.data(), -1, -1, red, blue, blue, red, 100, 100, 1.0f);
    Graphics_Flush();
    const uint32_t left = GLFixture_Pixel(101, 106), right = GLFixture_Pixel(196, 106);
    EXPECT_GT(left & 0xFF, 200u) << std::hex << left;
    EXPECT_LT(left >> 16 & 0xFF, 40u) << std::hex << left;
    EXPECT_GT(right >> 16 & 0xFF, 200u) << std::hex << right;
    EXPECT_LT(right & 0xFF, 40u) << std::hex << right;
}

TEST_F(TextDrawTest, SpriteFonts)
{
    Sprite_Init();
    const int32_t index = Sprite_Create();
    CSprite* sprite = Sprite_Data(index);
    std::vector<TexturePageEntry> entries(10, TexturePageEntry{0, 0, 8, 8, 0, 0, 8, 8, 8, 8, int16_t(page)});
    entries[2].targetWidth = 14; // frame 2 is the widest
    std::vector<TexturePageEntry*> pointers;
    for (TexturePageEntry& e : entries)
        pointers.push_back(&e);
    sprite->m_entries = pointers.data();
    sprite->m_frameCount = 10;
    sprite->m_width = sprite->m_height = 8;

    Font_Init();
    const int32_t font = Font_AddSpriteExt(index, "ABC", true, 1);
    ASSERT_EQ(font, 0);
    CFontQM* f = Font_Data(font);
    EXPECT_EQ(f->m_glyphCount, 4);
    EXPECT_EQ(f->m_first, 32);
    EXPECT_EQ(f->m_last, 36);
    EXPECT_EQ(f->GetGlyph('C')->w, 2);
    EXPECT_EQ(f->GetGlyph(' ')->shift, 15); // the widest advance of A, B, C
    EXPECT_STREQ(Font_GetName(font), "__newfont0");

    const int32_t spaced = Font_AddSpriteExt(index, "A B", false, 0);
    CFontQM* g = Font_Data(spaced);
    ASSERT_NE(g, nullptr);
    EXPECT_EQ(g->m_glyphCount, 3);
    EXPECT_EQ(g->GetGlyph(' ')->w, 1); // the space is frame 1; nothing appended
    sprite->m_frameCount = 2;
    const int32_t two = Font_AddSpriteExt(index, "A B", false, 0);
    EXPECT_EQ(Font_Data(two)->m_glyphCount, 2);
    sprite->m_frameCount = 10;

    // A space is only advanced over: "A A" draws two frames.
    Text_SetFont(two);
    std::vector<char> text = Copy("A A");
    std::vector<BatchVertex> v = Drawn([&] { Text_Draw(text.data(), -1, -1, 0, 0); });
    EXPECT_EQ(v.size(), 12u);
    EXPECT_FLOAT_EQ(v[6].x - v[0].x, 16);

    EXPECT_EQ(Font_AddSpriteExt(77, "A", false, 0), -1);
    EXPECT_EQ(Font_Count(), 3);
    Font_Init();
    sprite->m_entries = nullptr;
    Sprite_Free();
}
