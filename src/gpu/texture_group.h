// Texture groups: named lists of texture pages, and the readers of the "TGIN" and "EMBI" chunks.
#pragma once
#include <cstdint>

struct GameReader;

struct TextureGroup {
    char* name;         // owned
    int32_t* textures;  // TXTR record numbers until translated, then texture-page ids
    int32_t count;
};

struct TextureGroupTable {
    TextureGroup* groups;
    int32_t count;
};

extern TextureGroupTable g_TextureGroups;

// Appends a group with a copy of the texture list; returns its index.
int32_t TextureGroup_Add(const char* name, const int32_t* textures, int32_t count);
// Every texture index e in 0 ... count - 1 becomes pageIds[e]; others stay as they are.
void TextureGroup_TranslatePages(const int32_t* pageIds, int32_t count);
void TextureGroup_FreeAll();
bool TextureGroup_Load(GameReader* reader);
bool EmbeddedTPE_Load(GameReader* reader);
