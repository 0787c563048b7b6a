// Texture groups: the named lists of texture pages, sprites, fonts and tilesets of the "TGIN" chunk, and the
// named texture-page entries of the "EMBI" chunk that the runner itself draws.
#pragma once
#include <cstdint>

struct GameReader;
struct TexturePageEntry;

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
