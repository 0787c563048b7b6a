// The skeleton behind a skeleton sprite: its data and atlas, read from the sprite record's block or
// from a ".json" and ".atlas" pair, its page textures and the name lists scripts read.
#pragma once
#include <cstdint>

struct SkeletonInstance;
struct SkeletonSprite;
struct SkeletonData;
struct SkeletonAtlas;

// The seed of the descrambler of the block's texts; the game-data writer scrambles with the same.
constexpr uint8_t SKELETON_TEXT_SEED = 0x5B;

SkeletonSprite* SkeletonSprite_Create();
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
bool SkeletonSprite_IsValid(const SkeletonSprite* skeleton);
// Disposes of the skeleton's data, atlas and page textures, and the record.
void SkeletonSprite_Free(SkeletonSprite* skeleton);
// The atlas pages and the texture page id of each in order; the first page's id for a page beyond them.
int32_t SkeletonSprite_GetAtlasPageCount(const SkeletonSprite* skeleton);
int32_t SkeletonSprite_GetAtlasPageTexture(const SkeletonSprite* skeleton, int32_t page);
void SkeletonSprite_SetPremultipliedAlpha(SkeletonSprite* skeleton, bool on);
bool SkeletonSprite_GetPremultipliedAlpha(const SkeletonSprite* skeleton);
// The duration in seconds of the first animation; 0 without one.
float SkeletonSprite_FirstAnimationDuration(const SkeletonSprite* skeleton);
// The sprite's clipper, made on first use; the one it has (or null).
struct SkeletonClipper* SkeletonSprite_Clipper(SkeletonSprite* skeleton);
struct SkeletonClipper* SkeletonSprite_ExistingClipper(const SkeletonSprite* skeleton);
// The parsed data, or null for an invalid skeleton.
const SkeletonData* SkeletonSprite_Data(const SkeletonSprite* skeleton);
const SkeletonAtlas* SkeletonSprite_Atlas(const SkeletonSprite* skeleton);
// The running-key descrambling of one stored text, in place.
void SkeletonSprite_Descramble(uint8_t* text, int64_t length);
// Appended to the ds_list in data order; nothing without data or list.
void SkeletonSprite_ListAnimations(const SkeletonSprite* skeleton, int32_t list);
void SkeletonSprite_ListSkins(const SkeletonSprite* skeleton, int32_t list);
void SkeletonSprite_ListBones(const SkeletonSprite* skeleton, int32_t list);
void SkeletonSprite_ListSlots(const SkeletonSprite* skeleton, int32_t list);
// A map {"name", "bone", "attachment" or "(none)"} per slot, appended to the list.
void SkeletonSprite_ListSlotData(const SkeletonSprite* skeleton, int32_t list);
