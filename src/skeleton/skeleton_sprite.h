// The skeleton behind a skeleton sprite: made from the sprite record's block, drawn by frame.
#pragma once
#include <cstdint>

struct CSkeletonSprite;

CSkeletonSprite* SkeletonSprite_Create();
// Versions 0 and 1: the texts and one atlas page image follow the lengths in data.
bool SkeletonSprite_LoadSinglePage(CSkeletonSprite* skeleton, const uint8_t* data, int32_t jsonLength,
    int32_t atlasLength, int32_t imageLength, int32_t imageWidth, int32_t imageHeight);
// Version 2: the texts, then the pages as {width, height, length, bytes}.
bool SkeletonSprite_LoadPages(CSkeletonSprite* skeleton, const uint8_t* data, int32_t jsonLength,
    int32_t atlasLength, int32_t pageCount);
// A path ending ".json": "<dir><name>.atlas" and "<dir><name>.json" from the save area or the bundle.
bool SkeletonSprite_LoadFromPath(CSkeletonSprite* skeleton, const char* path);
bool SkeletonSprite_IsValid(const CSkeletonSprite* skeleton);
// Disposes of the skeleton's data and the record.
void SkeletonSprite_Free(CSkeletonSprite* skeleton);
void SkeletonSprite_Draw(CSkeletonSprite* skeleton, uint32_t colour, float frame, float x, float y, float xScale,
    float yScale, float angle, float alpha);
// The atlas pages the skeleton's texture pages were made for, and the page id of each in order.
int32_t SkeletonSprite_GetAtlasPageCount(const CSkeletonSprite* skeleton);
int32_t SkeletonSprite_GetAtlasPageTexture(const CSkeletonSprite* skeleton, int32_t page);
// The duration in seconds of the first animation; 0 without one.
float SkeletonSprite_FirstAnimationDuration(const CSkeletonSprite* skeleton);
