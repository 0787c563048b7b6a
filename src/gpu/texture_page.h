// Textures: texture pages by integer id over GL textures, the texture entries of sprites and fonts, the
// texture groups, the page ids of the game file's texture chunk, the global texture scale and the
// textures of the images built into the program.
#pragma once
#include <cstdint>

class CBitmap32;
class TBitmap;
struct GLTexture;
struct GameReader;
struct TexturePageEntry;

// Texture pages: integer ids for GL textures with the size drawing measures them in.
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

// GL textures: one record per OpenGL texture, uploaded lazily from an encoded source or kept pixels,
// with CPU-built mipmaps, render-target framebuffers, the sampler stages and the default texture.
enum GLTextureFlag : uint32_t {
    GLTEX_DEPTH = 0x01,
    GLTEX_KEEP_FULL_SIZE = 0x02,
    GLTEX_NON_POWER_OF_TWO = 0x04,
    GLTEX_DEPTH_STENCIL = 0x08,
    GLTEX_MARKED_MIPS = 0x10,
    GLTEX_MIPS_BUILT = 0x20,
    GLTEX_FROM_PIXELS = 0x40,
    GLTEX_RESIDENT = 0x80,
    GLTEX_KEEP = 0x100,
};

enum GLTextureFormat : int32_t {
    GLTEX_FORMAT_RGBA8 = 6,
    GLTEX_FORMAT_RGBA4444 = 11,
};

// Creation flags of GLTexture_Create.
enum : uint32_t {
    GLTEX_CREATE_TARGET = 2,
    GLTEX_CREATE_DEPTH = 4,
};

struct GLSamplerCache {
    int32_t magFilter, minFilter, mipFilter, wrapU, wrapV;
    float minLod, maxLod, lodBias;
    int32_t maxAniso;
    uint8_t force;
    int32_t generation;
};

struct GLTexture {
    int32_t format;
    int32_t width, height;
    int32_t mipLevels;
    int32_t texturePage;
    uint32_t flags;
    int32_t glName;        // -1 when not uploaded
    int32_t framebuffer;   // -1 when none
    int32_t depthStencil;  // renderbuffer, -1 when none
    int32_t stencil;       // renderbuffer, -1 when none
    GLSamplerCache cache;
    uint8_t* pixelBlock;   // owned, width × height × 4 + 16 bytes
    uint8_t* pixels;       // texels inside the pixel block, top row first
    const uint8_t* source; // encoded image, not owned
    int64_t sourceSize;
    GLTexture* next;
};

struct GLTextureInfo {
    uint32_t width, height, bitsPerPixel, zero;
    int32_t extra[2];
    uint32_t format;
};

enum GLTextureSource : int32_t { GLTEX_SOURCE_NONE, GLTEX_SOURCE_PNG, GLTEX_SOURCE_RAW, GLTEX_SOURCE_PVR, GLTEX_SOURCE_UNKNOWN };

// The GL calls this module made, for tests and the debug overlay.
struct GLTextureCalls {
    int64_t binds;         // texture binds of GLTexture_Bind and default-texture binds
    int64_t samplerParams; // glTexParameter calls for sampler states
    int64_t uploads;       // GL textures built by GLTexture_Upload
    int64_t mipLevels;     // mip levels 1 and up sent
    int64_t subImages;     // glTexSubImage2D calls
};

extern GLTextureCalls g_GLTextureCalls;

GLTexture* GLTexture_Create(int32_t width, int32_t height, int32_t mipLevels, uint32_t creationFlags, int32_t format);
GLTexture* GLTexture_CreateFromData(const uint8_t* source, int64_t size, GLTextureInfo* info, int32_t format,
    bool allowScale);
GLTexture* GLTexture_CreateFromRGBA(const uint8_t* texels, int32_t width, int32_t height, GLTextureInfo* info,
    int32_t format);
bool GLTexture_SetPixels(GLTexture* texture, int32_t width, int32_t height, const uint8_t* texels);
bool GLTexture_UpdateRegion(GLTexture* texture, int32_t x, int32_t y, int32_t width, int32_t height);
// Level-0 RGBA texels; *decoded set means the caller frees them with PNG_FreeDecoded.
const uint8_t* GLTexture_GetPixelData(GLTexture* texture, bool* decoded);
void GLTexture_Bind(int32_t stage, GLTexture* texture);
void GLTexture_Prefetch(GLTexture* texture);
// No effect: the driver decides what stays resident.
void GLTexture_Touch(GLTexture* texture);
void GLTexture_SetPriority(GLTexture* texture);
void GLTexture_Upload(GLTexture* texture, bool bindDefault, int32_t mipMode);
uint32_t LoadTextureFromPNG(GLTexture* texture, int32_t mipMode);
void CreateTexture(GLTexture* texture, int32_t width, int32_t height);
void GLTexture_BuildMips(GLTexture* texture, int32_t width, int32_t height, int32_t bytesPerTexel,
    const uint8_t* texels);
void GLTexture_ReleaseGL(GLTexture* texture);
void GLTexture_ReleaseAll(bool all);
void GLTexture_Destroy(GLTexture* texture);
void GLTexture_SetActiveStage(int32_t stage);
// glActiveTexture for the stage when it is not the active unit already.
void GLTexture_SelectUnit(int32_t stage);
int32_t GLTexture_ActiveStage();
GLTexture* GLTexture_BoundOn(int32_t stage);
bool GLTexture_Disturbed(int32_t stage);
void GLTexture_ClearDisturbed(int32_t stage);
// The stage's binding was changed behind the batch's back: the next draw binds its texture again.
void GLTexture_MarkStageDirty(int32_t stage);
void GLTexture_MarkActiveStageDirty();
void GLTexture_SetForceRebind(bool on);
void GLTexture_BindWhite();
void GLTexture_CreateWhite();
void GLTexture_FreeWhite();
void GLTexture_RecreateWhite();
GLTexture* GLTexture_White();
int32_t GLTexture_GetMaxSize();
void GLTexture_SetMaxSize(int32_t size);
// The sampler parameters of the texture bound on the active stage, for what changed since it last got them.
void GLTexture_ApplySamplerParams();
bool GLTexture_IsPowerOfTwo(int32_t n);
void GLTexture_MarkNonPowerOfTwo(GLTexture* texture);
int32_t GLTexture_NextPowerOfTwo(int32_t n);
bool GLTexture_IsFramebufferBound(int32_t framebuffer);
bool GLTexture_EnsureMipState(GLTexture* texture, int32_t mipMode);
void GLTexture_RebindAll();
// The kind of an encoded source and, for a known kind with a sound header, its size and format.
GLTextureSource GLTexture_ReadSourceInfo(const uint8_t* source, int64_t size, int32_t* width, int32_t* height,
    int32_t* format);
void GLTexture_ClearDepthFlag(GLTexture* texture);
// Forgets what is bound on the stages and makes stage 0 active.
void GLTexture_ResetStages();
// Every record forgets its GL objects, deleting them while a context is current; for a new context.
void GLTexture_ForgetGL();

// Texture arguments of scripts: page ids, and the texture-page entries this runtime knows (the game
// data's TPAG items and entries it made itself); any other number names no texture.

// Takes the item list of the TPAG chunk the reader stands on; the items stay in the game data.
void TextureEntries_SetGameData(const GameReader* reader);
// The game data is going: its items are textures no more.
void TextureEntries_ForgetGameData();
// Entries made at run time, known from creation until they are freed.
void TextureEntry_Register(const TexturePageEntry* entry);
void TextureEntry_Unregister(const TexturePageEntry* entry);
bool TextureEntry_IsKnown(const void* address);
// Forgets every entry, for tests; the running game forgets its own as it frees them.
void TextureEntries_Clear();

enum TextureArgKind : int32_t { TEXARG_NONE, TEXARG_PAGE, TEXARG_ENTRY };

// A script's texture value: a page id, a known entry (page -1 when the entry's page is not valid), or none.
struct TextureArg {
    TextureArgKind kind;
    int32_t page;
};

TextureArg TextureArg_Resolve(int64_t value);
// The GL texture a value draws with; null for none.
GLTexture* TextureArg_GLTexture(int64_t value);

// Texture groups: the named lists of texture pages, sprites, fonts and tilesets of the "TGIN" chunk, and the
// named texture-page entries of the "EMBI" chunk that the runner itself draws.
struct TextureGroup {
    const char* name;      // in the game data; null when the record names none
    int32_t textureCount;  // the chunk's entries, then one per atlas page of each skeleton sprite
    int32_t chunkTextureCount;
    int32_t spriteCount;
    int32_t skeletonSpriteCount;
    int32_t fontCount;
    int32_t tilesetCount;
    int32_t* textures;     // owned; texture-chunk positions until remapped, then texture-page ids
    // u32 index lists used in place in the game data (read them with TextureGroup_ListAt).
    const uint8_t* sprites;
    const uint8_t* skeletonSprites;
    const uint8_t* fonts;
    const uint8_t* tilesets;
};

struct TextureGroupTable {
    TextureGroup* groups;
    int32_t count;
};

struct EmbeddedTPE {
    const char* name;        // in the game data, or null
    TexturePageEntry* entry; // in the game data, or null
};

struct EmbeddedTPETable {
    EmbeddedTPE* records;
    int32_t count;
};

extern TextureGroupTable g_TextureGroups;
extern EmbeddedTPETable g_EmbeddedTPEs;

// Turns the first chunk-texture-count entries of every group that lie in 0 … pages − 1 into the page ids
// the texture chunk's pages were given; the rest stay.
void TextureGroup_RemapTextures();
TextureGroup* TextureGroup_FindByName(const char* name);
TextureGroup* TextureGroup_FindByTexture(int32_t pageId);
// Entry i of one of a group's in-place lists.
int32_t TextureGroup_ListAt(const uint8_t* list, int32_t i);
void TextureGroup_FreeAll();

// Builds the embedded table; false unless the version is 1, or for a pair outside the file.
bool EmbeddedTPE_Load(GameReader* reader);
// The first record whose name equals `name`, or with `substring` contains it; null for none.
EmbeddedTPE* EmbeddedTPE_Find(const char* name, bool substring);
void EmbeddedTPE_FreeAll();

// The page ids the "TXTR" chunk made, which the texture groups are remapped by.

// True once the texture chunk's pages are made; the page id made for each texture of the chunk, by position
// (−1 for a record without an image).
bool Texture_PageIdsKnown();
const int32_t* Texture_PageIds(int32_t* count);

// The texture global scale: how often PNG decoding halves the images it may scale.

// Set by the texture_global_scale builtin.
extern int32_t g_TextureGlobalScale;

// The images made at build time into the program (tools/fontdata): the particle shapes, the "debug" sheet
// and its glyph table, and textures made from them.

// count, then {size, offset} per image, then the images.
extern const uint8_t g_EmbeddedImageTable[];
// x, y, w, h of characters 32-136 on the sheet of embedded image 15.
extern const uint8_t g_DebugSheetGlyphs[105][4];

constexpr int32_t EMBEDDED_SHEET_IMAGE = 15;

const uint8_t* EmbeddedImage_GetData(int32_t index);
uint32_t EmbeddedImage_GetSize(int32_t index);
GLTexture* EmbeddedImage_CreateTexture(int32_t index);
bool EmbeddedImage_Contains(const void* p);
