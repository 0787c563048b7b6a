// Fonts made from sprites: one glyph per frame for the characters of a text, with an appended space.
#include <algorithm>
#include <cstring>

#include "core/memory_manager.h"
#include "core/text.h"
#include "draw/font.h"
#include "draw/sprite_record.h"
#include "gpu/batch.h"
#include "sprite/sprite_table.h"

namespace {

// Builds a font from a sprite by pairing the characters of a UTF-8 text with the frames in order,
// then sorting the glyphs. Font_AddSprite and Font_ReplaceSprite first write a text of consecutive
// code points, one per frame, and pass it to the Ext functions, which come back to
// CFontQM::InitFromSprite. That method reports an unusable sprite through m_valid, by which the
// font is later rejected. The text is needed only during the call, as its characters are decoded
// into the glyphs.
constexpr int32_t NO_SHIFT = -999;

} // namespace

void CFontQM::InitFromSprite(int32_t spriteIndex, const char* characters, bool proportional, int32_t separation)
{
    Clear();
    CSprite* sprite = Sprite_Data(spriteIndex);
    if (sprite == nullptr || sprite->m_entries == nullptr || sprite->m_frameCount < 1) {
        m_valid = false;
        return;
    }
    m_sprite = spriteIndex;
    const int32_t length = characters != nullptr ? Utf8_Length(characters) : 0;
    // One entry more than the text leaves room for a space: "AB" with two frames gives length 2,
    // three entries and a final count of 3.
    uint32_t* codes = static_cast<uint32_t*>(
        MemoryManager::Alloc(sizeof(uint32_t) * (size_t(length) + 1), __FILE__, __LINE__, false));
    const char* read = characters;
    for (int32_t i = 0; i < length; i++)
        codes[i] = Utf8_Decode(&read);
    int32_t count;
    bool appended;
    if (length < 1) {
        codes[0] = SPACE;
        count = 1;
        appended = true;
    } else {
        count = std::min(length, sprite->m_frameCount);
        appended = std::find(codes, codes + length, SPACE) == codes + length;
        if (appended)
            codes[count++] = SPACE; // entry count ≤ length, so the slot is there
    }
    m_glyphs = static_cast<CFontGlyph**>(MemoryManager::Alloc(sizeof(CFontGlyph*) * size_t(count), __FILE__, __LINE__, true));
    // The glyph objects sit in one block while m_glyphs holds pointers into it, so sorting moves
    // only pointers.
    m_glyphBlock = static_cast<uint8_t*>(MemoryManager::Alloc(sizeof(CFontGlyph) * size_t(count), __FILE__, __LINE__, true));
    m_glyphCount = count;
    int32_t widest = NO_SHIFT;
    CFontGlyph* appendedSpace = nullptr;
    for (int32_t i = 0; i < count; i++) {
        CFontGlyph* g = reinterpret_cast<CFontGlyph*>(m_glyphBlock) + i;
        g->character = uint16_t(codes[i]);
        // w keeps the index from before the sort, which the position in m_glyphs no longer gives
        // afterwards.
        g->w = int16_t(i);
        g->h = int16_t(sprite->m_height);
        m_lineHeight = std::max(m_lineHeight, sprite->m_height);
        if (proportional) {
            int32_t left = 0, right = sprite->m_width;
            const TexturePageEntry* entry = i < sprite->m_frameCount ? sprite->m_entries[i] : nullptr;
            // Bitmap frames take their margins from the texture page entry: targetX 3, targetWidth
            // 10 and separation 2 give a shift of 12 and an offset of -3. An appended space past
            // the last frame takes neither branch and keeps the full sprite width until the widest
            // shift replaces it.
            if (entry != nullptr && sprite->m_kind != SPRITE_KIND_VECTOR) {
                left = entry->targetX;
                right = left + entry->targetWidth;
            } else if (i < sprite->m_frameCount) {
                const SpriteBox bounds = SpriteDraw_GetFrameBounds(sprite, i);
                left = bounds.left;
                right = bounds.right;
            }
            g->shift = int16_t(right - left + separation);
            g->offset = int16_t(-left);
        } else {
            g->shift = int16_t(separation + sprite->m_width);
        }
        if (codes[i] != SPACE)
            widest = std::max(widest, int32_t(g->shift));
        if (appended && i == count - 1)
            appendedSpace = g;
        m_glyphs[i] = g;
    }
    // The widest shift is known only after the loop, so the appended space gets its own here.
    if (appendedSpace != nullptr)
        appendedSpace->shift = int16_t(widest);
    MemoryManager::Free(codes);
    std::sort(m_glyphs, m_glyphs + m_glyphCount, Font_GlyphBefore);
    m_first = m_glyphs[0]->character;
    m_last = m_first + m_glyphCount;
}

int32_t Font_AddSprite(int32_t sprite, int32_t first, bool proportional, int32_t separation)
{
    const CSprite* data = Sprite_Data(sprite);
    // A missing sprite gives zero frames and an empty text; InitFromSprite then rejects the sprite
    // and the result is -1.
    const int32_t frames = data != nullptr ? std::max(data->m_frameCount, 0) : 0;
    // A code point takes at most four bytes in UTF-8, and one more byte holds the terminator.
    char* text = static_cast<char*>(MemoryManager::Alloc(size_t(frames) * 4 + 1, __FILE__, __LINE__, false));
    char* write = text;
    for (int32_t i = 0; i < frames; i++)
        Utf8_Encode(&write, uint32_t(first + i));
    *write = '\0';
    const int32_t index = Font_AddSpriteExt(sprite, text, proportional, separation);
    MemoryManager::Free(text);
    return index;
}

bool Font_ReplaceSprite(int32_t index, int32_t sprite, int32_t first, bool proportional, int32_t separation)
{
    // Checked before the allocation, so the early return has nothing to free.
    if (index < 0 || index >= g_Fonts.count)
        return false;
    const CSprite* data = Sprite_Data(sprite);
    const int32_t frames = data != nullptr ? std::max(data->m_frameCount, 0) : 0;
    char* text = static_cast<char*>(MemoryManager::Alloc(size_t(frames) * 4 + 1, __FILE__, __LINE__, false));
    char* write = text;
    for (int32_t i = 0; i < frames; i++)
        Utf8_Encode(&write, uint32_t(first + i));
    *write = '\0';
    const bool replaced = Font_ReplaceSpriteExt(index, sprite, text, proportional, separation);
    MemoryManager::Free(text);
    return replaced;
}
