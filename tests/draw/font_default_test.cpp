// The default fonts made from program data, and the embedded image table.
#include <gtest/gtest.h>

#include <cstring>

#include "core/run_state.h"
#include "draw/embedded_data.h"
#include "draw/font.h"
#include "draw/text_layout.h"
#include "gpu/batch.h"
#include "gpu/texture_page.h"

// Index 15 is the RAW glyph sheet, 0 to 14 are RAW images of 64 by 64, and 16 and 17 are PNG
// files. The neighbours just outside the table, -1 and 18, must answer null rather than read past
// it.
TEST(EmbeddedImages, TableOfEighteen)
{
    EXPECT_EQ(EmbeddedImage_GetData(18), nullptr);
    EXPECT_EQ(EmbeddedImage_GetData(-1), nullptr);
    EXPECT_EQ(EmbeddedImage_GetSize(18), 0u);
    const uint8_t* sheet = EmbeddedImage_GetData(15);
    ASSERT_NE(sheet, nullptr);
    EXPECT_EQ(std::memcmp(sheet, "RAW ", 4), 0);
    // After the 4-byte tag come three 32-bit words, which makes the 16 bytes added to each RAW
    // size below. The sheet is then 16 + 256 * 128 * 4 = 131088 bytes.
    uint32_t header[3];
    std::memcpy(header, sheet + 4, 12);
    EXPECT_EQ(header[0], 256u);
    EXPECT_EQ(header[1], 128u);
    EXPECT_EQ(EmbeddedImage_GetSize(15), 16u + 256 * 128 * 4);
    for (int32_t i = 0; i < 15; i++)
        EXPECT_EQ(EmbeddedImage_GetSize(i), 16u + 64 * 64 * 4) << i;
    const uint8_t png[4] = {0x89, 'P', 'N', 'G'};
    EXPECT_EQ(std::memcmp(EmbeddedImage_GetData(16), png, 4), 0);
    EXPECT_EQ(std::memcmp(EmbeddedImage_GetData(17), png, 4), 0);
    // The last byte of an image still counts as inside it, while the address of a local does not.
    EXPECT_TRUE(EmbeddedImage_Contains(EmbeddedImage_GetData(17) + EmbeddedImage_GetSize(17) - 1));
    EXPECT_FALSE(EmbeddedImage_Contains(&header));
}

TEST(DefaultFont, ChosenByTheNewerFormatFlag)
{
    for (bool newer : {true, false}) {
        SCOPED_TRACE(newer);
        // Font_Default keeps the font it made, so without this the second pass would get the font
        // of the first.
        Font_FreeDefault();
        GameData_NewFormat = newer;
        CFontQM* font = Font_Default();
        ASSERT_NE(font, nullptr);
        EXPECT_EQ(Font_Default(), font); // made once, then kept
        ASSERT_NE(font->m_pageEntry, nullptr);
        const TexturePage* page = Texture_Get(font->m_pageEntry->texturePage);
        ASSERT_NE(page, nullptr);
        if (newer) {
            EXPECT_EQ(font->m_glyphCount, 96);
            EXPECT_EQ(font->m_size, 11.0f);
            EXPECT_TRUE(font->m_bold);
            EXPECT_EQ(font->m_first, 32);
            EXPECT_EQ(font->m_charset, 1);
            EXPECT_EQ(font->m_antialias, 2);
            EXPECT_EQ(font->m_last, 127);
            EXPECT_EQ(font->m_texelInset, 0.0f);
            EXPECT_EQ(font->m_sheetWidth, page->width);
        } else {
            EXPECT_STREQ(font->m_faceName, "debug");
            // One glyph for each code from 32 to 136: 136 - 32 + 1 = 105.
            EXPECT_EQ(font->m_glyphCount, 105);
            EXPECT_EQ(font->m_first, 32);
            EXPECT_EQ(font->m_last, 136);
            EXPECT_EQ(font->m_texelInset, 0.5f);
            EXPECT_EQ(font->m_antialias, 3);
            EXPECT_EQ(font->m_sheetWidth, 256);
            EXPECT_EQ(font->m_sheetHeight, 128);
            EXPECT_EQ(font->GetGlyph('A')->shift, font->GetGlyph('A')->w);
        }
        EXPECT_GT(font->m_lineHeight, 8);
        const uint32_t text[] = {'H', 'i', 0};
        EXPECT_GT(font->TextWidth(text), 8);
        Text_SetFont(12); // no such font: the default, stored as -1
        EXPECT_EQ(Text_GetFont(), -1);
        EXPECT_EQ(Text_SelectFont(), font);
    }
    Font_FreeDefault();
    // Later tests share these globals, and active must not keep pointing at the freed default.
    GameData_NewFormat = false;
    g_TextState.active = nullptr;
}
