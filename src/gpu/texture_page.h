// Texture pages: integer ids for GL textures with the size drawing measures them in.
#pragma once
#include <cstdint>

class CBitmap32;
class TBitmap;
struct GLTexture;

struct TexturePage {
    GLTexture* texture; // owned, or null
    int16_t width;      // the size drawing uses: the size it was created with, or the encoded header size
    int16_t height;
    float texelWidth;   // 1 / the GL texture's width (header width for encoded images)
    float texelHeight;
    uint8_t valid;      // 0 marks a free record
    uint32_t scale;     // the game data's scale for the page, kept as stored; 0 when not scaled
};

// Pointers to records; ids are the indices. Records are only freed with the whole table.
struct TexturePageTable {
    TexturePage** pages;
    int32_t count;
};

extern TexturePageTable g_TexturePages;

// The first free record, or a new one appended; answers its id.
int32_t Texture_AllocSlot();
// A page with a new GL texture by size; kind 1 and 2 pick formats 12 and 13, others RGBA8. −1 for sides above
// the largest texture size.
int32_t Texture_Create(int32_t width, int32_t height, bool renderTarget, bool extra, int32_t kind);
// A page over encoded image data, kept at full size; page size = the header size.
int32_t Texture_CreateFromImageData(const uint8_t* data, int64_t size);
// A page around an existing GL texture.
int32_t Texture_AddGLTexture(GLTexture* texture, int32_t width, int32_t height);
// size = w × h × 4: raw RGBA uploaded at once; any other size: encoded data.
int32_t Texture_CreateFromData(int32_t width, int32_t height, const uint8_t* data, int64_t size);
// The game-data loader's page: encoded data in place, the global scale allowed when allowScale.
int32_t Texture_CreateFromGameData(const uint8_t* data, int64_t size, bool allowScale);
// White texels with the map (w × h bytes, top row first) as alpha; −1 on failure.
int32_t Texture_CreateFromAlpha8(int32_t width, int32_t height, const uint8_t* alpha);
// Texture_CreateFromData of the bitmap's pixels; −1 without a valid bitmap.
int32_t Texture_CreateFromBitmap(const CBitmap32* bitmap);
// A 24- or 32-bit platform bitmap converted to 32 bits first (alpha 255 for 24-bit images); −1 otherwise.
int32_t Texture_CreateFromTBitmap(const TBitmap* bitmap);
// Replaces the page texture's texels with w × h RGBA texels measured in the page's size.
bool Texture_SetPixels(int32_t id, const uint8_t* texels);
void Texture_Free(int32_t id);
bool Texture_Exists(int32_t id);
TexturePage* Texture_Get(int32_t id);
GLTexture* Texture_GetGLTexture(int32_t id);
// Width × texel width (height × texel height): the part of the GL texture the page fills; 1 for an invalid id.
float Texture_GetUVWidth(int32_t id);
// Binds the page's texture, or the default texture for an invalid id, on the current shader's base stage.
void Texture_Bind(int32_t id);
float Texture_GetUVHeight(int32_t id);
// No effect: pages keep no use marks or priorities.
void Texture_Touch(int32_t id);
void Texture_SetPriority(int32_t id);
// Destroys every page's GL texture, then frees every record and the table.
void Texture_FreeAll();
// Frees every record and the table without touching GL textures.
void Texture_FreeTable();
