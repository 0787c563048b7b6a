// Custom attachments of a skeleton state made from a texture page's region or a sprite's frame.
#pragma once
#include <cstdint>

struct SkeletonInstance;

bool SkeletonInstance_CreateAttachment(SkeletonInstance* record, const char* name, const char* pageName,
    int32_t texture, float width, float height, const float* rectangle, float x, float y, float xScale,
    float yScale, float rotation, const float* colour);
// As SkeletonInstance_CreateAttachment with a colour value (red in the low byte) and an alpha.
bool SkeletonInstance_CreateColouredAttachment(SkeletonInstance* record, const char* name, const char* pageName,
    int32_t texture, float width, float height, const float* rectangle, float x, float y, float xScale,
    float yScale, float rotation, uint32_t colour, float alpha);
bool SkeletonInstance_CreateSpriteAttachment(SkeletonInstance* record, const char* name, int32_t sprite,
    int32_t frame, uint32_t colour, float xOrigin, float yOrigin, float xScale, float yScale, float rotation,
    float alpha);
