// Loading the skeleton behind a skeleton sprite, from the sprite record's block or from a ".json" and
// ".atlas" pair, with its page textures; and freeing it.
#pragma once
#include <cstdint>

struct SkeletonSprite;

// Versions 0 and 1: the texts and one atlas page image follow the lengths in data; end is the block's
// end, and lengths past it give no skeleton and an error naming the field.
bool SkeletonSprite_LoadSinglePage(SkeletonSprite* skeleton, const uint8_t* data, const uint8_t* end,
    int32_t jsonLength, int32_t atlasLength, int32_t imageLength, int32_t imageWidth, int32_t imageHeight);
// Version 2: the texts, then the pages as {width, height, length, bytes}.
bool SkeletonSprite_LoadPages(SkeletonSprite* skeleton, const uint8_t* data, const uint8_t* end, int32_t jsonLength,
    int32_t atlasLength, int32_t pageCount);
// A path ending ".json": split into directory and name for SkeletonSprite_LoadFiles.
bool SkeletonSprite_LoadFromPath(SkeletonSprite* skeleton, const char* path);
// "<directory><name>.atlas" and "<directory><name>.json", each from the save area when it has it, else
// from the bundle; the atlas's pages are looked up in the directory. True when both parsed.
bool SkeletonSprite_LoadFiles(SkeletonSprite* skeleton, const char* name, const char* directory);
// Disposes of the skeleton's data, atlas and page textures, and the record.
void SkeletonSprite_Free(SkeletonSprite* skeleton);
