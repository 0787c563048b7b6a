// The skeleton behind a skeleton sprite: its data and atlas (loaded by draw/skeleton_sprite_load.h), its
// page texture ids and the name lists scripts read.
#pragma once
#include <cstdint>

struct SkeletonData;
struct SkeletonAtlas;
struct SkeletonClipper;

struct SkeletonSprite {
    bool reader;  // a parse was attempted over the atlas
    SkeletonData* data;
    SkeletonAtlas* atlas;
    SkeletonClipper* clipper;  // made by the first draw that meets a clipping attachment
    bool premultipliedAlpha;
};

// The seed of the descrambler of the block's texts; the game-data writer scrambles with the same.
constexpr uint8_t SKELETON_TEXT_SEED = 0x5B;

SkeletonSprite* SkeletonSprite_Create();
bool SkeletonSprite_IsValid(const SkeletonSprite* skeleton);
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
