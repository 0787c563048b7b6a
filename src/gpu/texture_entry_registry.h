// Texture arguments of scripts: page ids, and the texture-page entries this runtime knows (the game
// data's TPAG items and entries it made itself); any other number names no texture.
#pragma once
#include <cstdint>

struct GameReader;
struct GLTexture;
struct TexturePageEntry;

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
