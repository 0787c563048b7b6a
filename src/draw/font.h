// Fonts: the font table, the CFontQM record with its glyphs, the FreeType glyph cache, and the
// operations text layout measures and draws with.
#pragma once
#include <cstdint>

class TFont;
struct CStream;
struct GameReader;
struct GLTexture;
struct TexturePageEntry;
typedef struct FT_FaceRec_* FT_Face;

// 16 bytes, then `kerningCount` pairs {other character, amount}; chunk fonts use it in place in the file.
struct CFontGlyph {
    uint16_t character;
    int16_t x, y;  // in the sheet; both -1: a FreeType glyph not in the cache
    int16_t w, h;  // sprite fonts: w is the frame index
    int16_t shift; // advance
    int16_t offset;
    int16_t kerningCount;
};
static_assert(sizeof(CFontGlyph) == 16);

// The space: text measures and wraps its words between them, and every font has its glyph.
constexpr uint32_t SPACE = 32;

// The order of a font's glyph table, which lookups search by halves.
inline bool Font_GlyphBefore(const CFontGlyph* a, const CFontGlyph* b)
{
    return a->character < b->character;
}

struct GlyphCell {
    GlyphCell* next;
    GlyphCell* previous;
    CFontGlyph* glyph;
    int32_t x, y;
    uint32_t stamp; // frame of the glyph's last lookup
};

// Equal cells of one texture page, reused oldest first.
struct GlyphCache {
    GlyphCell* head; // most recently taken
    GlyphCell* tail;
    GLTexture* texture;
    int32_t page;    // -1 when none
    int32_t cellCount;
    FT_Face face;    // owned
    int32_t cellWidth, cellHeight;
    int32_t textureWidth, textureHeight;
    int32_t spacingX, spacingY;

    // The cells and the texture page (width × height) for a face with that many glyph entries; the 16
    // passed beside them is not used.
    void Init(int32_t width, int32_t height, int32_t unused, FT_Face fontFace, int32_t glyphEntries);
    // The oldest cell, now holding the glyph rasterised into it (its former glyph leaves the cache).
    GlyphCell* Acquire(CFontGlyph* glyph, uint32_t frame, bool antialias);
    // Frees every cell; no texture page.
    void Clear();
};

class CFontQM {
public:
    char* m_faceName;
    const TexturePageEntry* m_pageEntry;
    int32_t m_pixelBytes;
    uint8_t* m_alphaPixels;
    CFontGlyph** m_glyphs;
    uint8_t* m_fileData;
    GlyphCache m_cache;
    GlyphCell** m_cellPerGlyph;
    int32_t m_fileSize;
    float m_size;
    int32_t m_ascenderOffset;
    int32_t m_charset;
    int32_t m_antialias;
    int32_t m_first;
    int32_t m_last;
    int32_t m_sprite;
    int32_t m_sheetWidth, m_sheetHeight;
    int32_t m_lineHeight;
    int32_t m_texture;
    int32_t m_glyphCount;
    float m_xScale, m_yScale;
    float m_texelInset;
    bool m_bold, m_italic;
    bool m_valid;
    bool m_ownsGlyphs;   // each glyph record is its own allocation (FreeType fonts)
    uint8_t* m_glyphBlock; // one allocation holding glyph records (sprite and built-in fonts)
    uint8_t* m_pageEntryOwned;
    // Glyph indices of code points below 128 (after the U+25AF fallback, -1 for none), filled on the first
    // lookup after the glyph table was made: text is mostly ASCII and is looked up twice per character.
    bool m_asciiReady;
    int32_t m_asciiIndex[128];

    static CFontQM* Create();
    static void Delete(CFontQM* font);
    void Clear();

    // The chunk's font record at `at`; false (font cleared) when it does not lie inside the file.
    bool Load(GameReader* reader, int64_t at, bool newer);
    CFontGlyph* GetGlyph(uint32_t codePoint)
    {
        // The common case, ASCII in a font without a glyph cache, stays out of the lookup below.
        if (codePoint < 128 && m_asciiReady && m_cellPerGlyph == nullptr) {
            const int32_t index = m_asciiIndex[codePoint];
            return index >= 0 ? m_glyphs[index] : nullptr;
        }
        return LookUpGlyph(codePoint);
    }
    CFontGlyph* LookUpGlyph(uint32_t codePoint);
    int32_t FindGlyphIndex(uint32_t codePoint);
    int32_t GlyphAdvance(uint32_t codePoint)
    {
        const CFontGlyph* glyph = GetGlyph(codePoint);
        return glyph != nullptr ? glyph->shift : 0;
    }
    // The font's image as a script texture value: its page entry, else its texture index.
    intptr_t GetImage() const
    {
        return m_pageEntry != nullptr ? reinterpret_cast<intptr_t>(m_pageEntry) : m_texture;
    }
    int32_t TextWidth(const uint32_t* text);
    int32_t TextHeight(const uint32_t* text);
    // One line of zero-ended code points with its left end at (x, y): texture fonts as glyph quads in the
    // batch, sprite fonts as frames of their sprite. The transformed forms take scales that already hold
    // the font's own, and the angle in degrees; the colour forms spread c1 … c4 (top-left, top-right,
    // bottom-right, bottom-left) over the line's width.
    void DrawLine(const uint32_t* text, uint32_t colour, float x, float y, float alpha);
    void DrawLineTransformed(const uint32_t* text, uint32_t colour, float x, float y, float xscale, float yscale,
        float angle, float alpha);
    void DrawLineColour(const uint32_t* text, uint32_t c1, uint32_t c2, uint32_t c3, uint32_t c4, float x, float y,
        float alpha);
    void DrawLineColourTransformed(const uint32_t* text, uint32_t c1, uint32_t c2, uint32_t c3, uint32_t c4, float x,
        float y, float xscale, float yscale, float angle, float alpha);
    void FreeTexture();
    void RecreateTexture();
    void CopyFrom(const CFontQM* other);
    // The saved-font form (version 540 or 800); false leaves the font cleared.
    bool LoadFromStream(CStream* stream);

    // Fonts made at run time.
    void InitFreeType(const char* fileName, bool bold, bool italic, int32_t first, int32_t last, float size);
    void LoadFreeTypeFace();
    void InitFromSprite(int32_t sprite, const char* characters, bool proportional, int32_t separation);
    // A new platform description (the caller deletes it) of the face name, size and style.
    TFont* MakeTFont() const;
};

struct FontTable {
    int32_t count;
    int32_t capacity;
    CFontQM** fonts;
    char** names;
};

extern FontTable g_Fonts;
// font_add_enable_aa; true at start.
extern bool g_FontAntialias;

int32_t Font_Count();
bool Font_Exists(int32_t index);
CFontQM* Font_Data(int32_t index);
const char* Font_GetName(int32_t index);
int32_t Font_Find(const char* name);
int32_t Font_CountLoaded();
int32_t Font_FreeTextures();

int32_t Font_Add(const char* fileName, bool bold, bool italic, int32_t first, int32_t last, float size);
int32_t Font_AddSprite(int32_t sprite, int32_t first, bool proportional, int32_t separation);
int32_t Font_AddSpriteExt(int32_t sprite, const char* characters, bool proportional, int32_t separation);
bool Font_Replace(int32_t index, const char* fileName, int32_t size, bool bold, bool italic, int32_t first,
    int32_t last);
bool Font_ReplaceSprite(int32_t index, int32_t sprite, int32_t first, bool proportional, int32_t separation);
bool Font_ReplaceSpriteExt(int32_t index, int32_t sprite, const char* characters, bool proportional,
    int32_t separation);
bool Font_Delete(int32_t index);

// The index of the first face in the font file's bytes whose style bits (italic 1, bold 2) are style;
// -1 when the bytes do not open as a font or no face matches.
int32_t FontFile_FindFaceByStyle(const uint8_t* data, int64_t size, int32_t style);

// The cache's frame counter: frames ended so far.
uint32_t Font_FrameStamp();

// The font every text operation falls back to: made on first use, kept until Font_FreeDefault.
CFontQM* Font_Default();
void Font_FreeDefault();
