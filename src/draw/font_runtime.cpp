// Fonts added, replaced and deleted while the game runs: slots appended five at a time, never reused.
#include <cstdio>
#include <cstring>

#include "core/memory_manager.h"
#include "draw/font.h"
#include "draw/platform_font.h"

namespace {

// Adds, replaces and deletes fonts at run time in the shared table g_Fonts. An add reserves a
// slot, creates and initialises a font, then files it under a generated name or gives the slot
// back; no other append may come between these steps. A replacement is built fully before the old
// font is dropped. Deleting empties a slot but leaves the count alone, so the indices of other
// fonts stay valid.
constexpr int32_t FONT_TABLE_GROWTH = 5;

int32_t Font_AppendSlot()
{
    // Both arrays grow together because one capacity serves them; with count and capacity at 5,
    // the sixth append raises it to 10.
    if (g_Fonts.count == g_Fonts.capacity) {
        g_Fonts.capacity += FONT_TABLE_GROWTH;
        g_Fonts.fonts = static_cast<CFontQM**>(MemoryManager::ReAlloc(
            g_Fonts.fonts, sizeof(CFontQM*) * size_t(g_Fonts.capacity), __FILE__, __LINE__, true));
        g_Fonts.names = static_cast<char**>(
            MemoryManager::ReAlloc(g_Fonts.names, sizeof(char*) * size_t(g_Fonts.capacity), __FILE__, __LINE__, true));
    }
    const int32_t index = g_Fonts.count++;
    // The count already covers this slot while its font is still being built, so null marks it as
    // empty to Font_Exists and Font_Find.
    g_Fonts.fonts[index] = nullptr;
    g_Fonts.names[index] = nullptr;
    return index;
}

// The slot keeps a valid font under its "__newfont%d" name; an invalid one is deleted and the slot given back.
int32_t Font_FillSlot(int32_t index, CFontQM* font)
{
    if (!font->m_valid) {
        CFontQM::Delete(font);
        // Lowering the count removes the last slot, which works only because index was the latest
        // one appended.
        g_Fonts.count--;
        return -1;
    }
    // Nine fixed characters, at most ten digits of a non-negative index and the terminator make 20
    // bytes, so the name fits.
    char name[32];
    snprintf(name, sizeof(name), "__newfont%d", index);
    const size_t length = strlen(name) + 1;
    g_Fonts.names[index] = static_cast<char*>(MemoryManager::Alloc(length, __FILE__, __LINE__, false));
    memcpy(g_Fonts.names[index], name, length);
    g_Fonts.fonts[index] = font;
    return index;
}

bool Font_ReplaceWith(int32_t index, CFontQM* font)
{
    // A failed replacement leaves the old font in its slot, and the caller gets false.
    if (!font->m_valid) {
        CFontQM::Delete(font);
        return false;
    }
    CFontQM::Delete(g_Fonts.fonts[index]);
    g_Fonts.fonts[index] = font;
    return true;
}

} // namespace

int32_t Font_Add(const char* fileName, bool bold, bool italic, int32_t first, int32_t last, float size)
{
    const int32_t index = Font_AppendSlot();
    CFontQM* font = CFontQM::Create();
    font->InitFreeType(fileName, bold, italic, first, last, size);
    return Font_FillSlot(index, font);
}

int32_t Font_AddSpriteExt(int32_t sprite, const char* characters, bool proportional, int32_t separation)
{
    const int32_t index = Font_AppendSlot();
    CFontQM* font = CFontQM::Create();
    font->InitFromSprite(sprite, characters, proportional, separation);
    return Font_FillSlot(index, font);
}

bool Font_Replace(int32_t index, const char* fileName, int32_t size, bool bold, bool italic, int32_t first,
    int32_t last)
{
    if (index < 0 || index >= g_Fonts.count)
        return false;
    CFontQM* font = CFontQM::Create();
    font->InitFreeType(fileName, bold, italic, first, last, float(size));
    return Font_ReplaceWith(index, font);
}

bool Font_ReplaceSpriteExt(int32_t index, int32_t sprite, const char* characters, bool proportional,
    int32_t separation)
{
    if (index < 0 || index >= g_Fonts.count)
        return false;
    CFontQM* font = CFontQM::Create();
    font->InitFromSprite(sprite, characters, proportional, separation);
    return Font_ReplaceWith(index, font);
}

bool Font_Delete(int32_t index)
{
    if (!Font_Exists(index))
        return false;
    CFontQM::Delete(g_Fonts.fonts[index]);
    g_Fonts.fonts[index] = nullptr;
    MemoryManager::Free(g_Fonts.names[index]);
    g_Fonts.names[index] = nullptr;
    return true;
}

TFont* CFontQM::MakeTFont() const
{
    // The caller owns the returned object.
    TFont* description = new TFont();
    description->SetName(m_faceName);
    description->SetSize(m_size);
    description->SetStyle((m_bold ? FONT_STYLE_BOLD : 0) | (m_italic ? FONT_STYLE_ITALIC : 0));
    return description;
}
