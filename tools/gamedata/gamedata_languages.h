// Writes the "LANG" chunk: entry names and language records, every text stored once in the chunk.
#pragma once
#include <cstddef>
#include <cstdint>
#include <vector>

struct GDWriter;

struct GDLanguage {
    const char* name;               // null writes offset 0
    const char* region;
    std::vector<const char*> texts; // one per entry name
};

struct GDLanguages {
    uint32_t unused = 0;
    std::vector<const char*> entries;
    std::vector<GDLanguage> languages;
    bool overrideCounts = false;    // writes these counts instead of the real ones
    int32_t languageCount = 0;
    int32_t entryCount = 0;
};

// Returns the file offset of the chunk's data.
size_t GD_WriteLanguages(GDWriter& w, const GDLanguages& languages);
