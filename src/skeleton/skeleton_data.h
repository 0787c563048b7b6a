// Skeleton data and atlases as the skeleton runtime reads them: the names of bones, slots, skins,
// events and animations with their durations and keyed events, and the atlas pages with their regions.
#pragma once
#include <cstdint>

struct SkeletonSlotData {
    char* name;
    char* bone;
    char* attachment;  // setup attachment, null for none
    float colour[4];   // red, green, blue, alpha in 0 … 1
};

struct SkeletonSkinData {
    char* name;
    int32_t attachmentCount;
    char** attachmentSlots;  // slot name of each attachment
    char** attachmentNames;
};

struct SkeletonEventKey {
    float time;
    int32_t event;  // index into the data's events
};

struct SkeletonAnimationData {
    char* name;
    float duration;  // the last key's time, in seconds
    int32_t keyCount;
    SkeletonEventKey* keys;
};

struct SkeletonData {
    int32_t boneCount;
    char** bones;
    int32_t slotCount;
    SkeletonSlotData* slots;
    int32_t skinCount;
    SkeletonSkinData* skins;  // the default skin is the one named "default"
    int32_t eventCount;
    char** events;
    int32_t animationCount;
    SkeletonAnimationData* animations;
};

struct SkeletonAtlasPage {
    char* name;
    int32_t width;
    int32_t height;
    int32_t texture;  // texture page id, −1 without one
};

struct SkeletonAtlas {
    int32_t pageCount;
    SkeletonAtlasPage* pages;
    int32_t regionCount;
    char** regions;
    int32_t firstRegionX;
    int32_t firstRegionY;
};

// Parses the JSON text (length bytes); null with the reason in error (256 bytes) when it is not a
// skeleton: not JSON, no "bones" array, or a bone without a name.
SkeletonData* SkeletonData_Read(const char* text, int64_t length, char* error);
void SkeletonData_Free(SkeletonData* data);
int32_t SkeletonData_FindAnimation(const SkeletonData* data, const char* name);
int32_t SkeletonData_FindSlot(const SkeletonData* data, const char* name);
int32_t SkeletonData_FindSkin(const SkeletonData* data, const char* name);
int32_t SkeletonData_FindEvent(const SkeletonData* data, const char* name);
// The default skin's name, or null.
const char* SkeletonData_DefaultSkin(const SkeletonData* data);

// The pages and regions of an atlas text; null when it names no page. Page textures are left at −1.
SkeletonAtlas* SkeletonAtlas_Read(const char* text, int64_t length);
void SkeletonAtlas_Free(SkeletonAtlas* atlas);
