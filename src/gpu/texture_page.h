// Texture pages: ids handed out at load, each with the GL texture that decodes its encoded image
// when it is first used.
#pragma once
#include <cstdint>

struct GLTexture;

struct TexturePage {
    const uint8_t* encoded; // in the game-file image, not owned
    int64_t encodedSize;    // from the image offset to the end of the file
    uint32_t flags;         // bit 0 of the TXTR record's flags
    uint32_t scale;         // 0 when the page is not scaled
    bool scaled;
    GLTexture* texture;     // owned; null for a page without an image
};

struct TexturePageTable {
    TexturePage* pages;
    int32_t count;
    int32_t capacity;
};

extern TexturePageTable g_TexturePages;

// A new page over the encoded bytes; returns its id.
int32_t TexturePage_Create(const uint8_t* encoded, int64_t size, uint32_t flags);
// A new page over a copy of RGBA pixels; returns its id.
int32_t TexturePage_CreateFromPixels(const uint8_t* rgba, int32_t width, int32_t height);
// Marks the page scaled with a non-zero scale value.
void TexturePage_SetScale(int32_t id, uint32_t scale);
// The page, or null for an unknown id.
const TexturePage* TexturePage_Get(int32_t id);
void TexturePage_FreeAll();
