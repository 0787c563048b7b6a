// The language table: entry names and, per language, a name, a region and one text per entry, all
// pointing into the game image; read from the "LANG" chunk.
#pragma once
#include <cstdint>

struct GameReader;

struct LanguageRecord {
    const char* name;
    const char* region;
    const char** texts; // one per entry name
};

struct LanguageTable {
    int32_t languageCount;
    int32_t entryCount;
    const char** entryNames;
    LanguageRecord* languages;
    int32_t current; // 0 after a table was read; -1 without languages or entries
};

extern LanguageTable g_Languages;

// Replaces the table. False, with the reader failed and an empty table, when a count, an offset or a
// text lies outside the file.
bool Language_Load(GameReader* reader);
// Makes current the record of exactly that language and region; else the first record of the language,
// or a later one of it without a region; else language 0. Nothing without both texts or languages.
void Language_Select(const char* language, const char* region);
// New memory-manager copies of the current record's name and region (the caller frees them), or null
// for both when there is no current record or either out place is missing.
void Language_GetCurrent(char** name, char** region);
// Forgets everything kept from the chunk (which points into the game image); runs before the image is
// freed.
void Language_Free();
