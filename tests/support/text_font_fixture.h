// A font table holding one made-up sheet font: glyphs ' ' to '~' and U+25AF, each advancing `advance`
// pixels, 12 pixels high, laid out on a 128-pixel-wide sheet. The text state selects it.
#pragma once
#include <gtest/gtest.h>

#include "core/memory_manager.h"
#include "draw/draw_setup.h"
#include "draw/font.h"
#include "draw/text_layout.h"

inline CFontQM* TextFont_Make(int16_t advance, bool withMissingGlyph = true)
{
    CFontQM* font = CFontQM::Create();
    const int32_t count = 95 + (withMissingGlyph ? 1 : 0);
    font->m_glyphs = static_cast<CFontGlyph**>(MemoryManager::Alloc(sizeof(CFontGlyph*) * count, __FILE__, __LINE__, true));
    font->m_glyphBlock = static_cast<uint8_t*>(MemoryManager::Alloc(sizeof(CFontGlyph) * count, __FILE__, __LINE__, true));
    for (int32_t i = 0; i < count; i++) {
        CFontGlyph* g = reinterpret_cast<CFontGlyph*>(font->m_glyphBlock) + i;
        const uint16_t c = i < 95 ? uint16_t(32 + i) : uint16_t(0x25AF);
        *g = {c, int16_t(1 + (i % 16) * 8), int16_t(1 + (i / 16) * 14), 6, 12, advance, 0, 0};
        font->m_glyphs[i] = g;
    }
    font->m_glyphCount = count;
    font->m_lineHeight = 12;
    font->m_first = 32;
    font->m_last = 127;
    return font;
}

// Installs the font as slot 0 of a fresh table and selects it.
inline void TextFont_Install(CFontQM* font)
{
    Font_Init();
    g_Fonts.fonts = static_cast<CFontQM**>(MemoryManager::Alloc(sizeof(CFontQM*), __FILE__, __LINE__, true));
    g_Fonts.names = static_cast<char**>(MemoryManager::Alloc(sizeof(char*), __FILE__, __LINE__, true));
    g_Fonts.fonts[0] = font;
    g_Fonts.count = g_Fonts.capacity = 1;
    Text_Reset();
    Text_SetFont(0);
    Text_SelectFont();
}

class TextFontTest : public ::testing::Test {
protected:
    void SetUp() override { TextFont_Install(TextFont_Make(10)); }
    void TearDown() override
    {
        Font_Init();
        Text_Reset();
        g_TextState.active = nullptr;
    }
};
