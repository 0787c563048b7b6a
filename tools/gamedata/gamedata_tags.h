// Writes the "TAGS" chunk: the tag list and the asset entries, every tag text stored once in the chunk.
#pragma once
#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

struct GDWriter;

struct GDTagEntry {
    int32_t key;                    // kind << 24 | index
    std::vector<const char*> tags;  // a null tag writes offset 0
};

struct GDTags {
    uint32_t version = 1;
    std::vector<std::string> tags;
    std::vector<GDTagEntry> entries;
};

// The asset key of an index and kind, as the chunk stores it.
int32_t GD_TagKey(int32_t kind, int32_t index);
// Returns the file offset of the chunk's data. Texts an entry names that the tag list lacks are stored
// (once) all the same.
size_t GD_WriteTags(GDWriter& w, const GDTags& tags);
