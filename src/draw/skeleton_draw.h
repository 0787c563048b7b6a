// Drawing skeleton sprites: posed skeletons as textured triangles with slot colours, tints, blend modes
// and clipping; the draw entry points of sprite draws and builtins; outlines of skeleton bounds.
#pragma once
#include <cstdint>

class CInstance;
class CSprite;
struct SkeletonSprite;
struct SkeletonPose;
struct SkeletonBounds;
struct SkeletonInstance;

// The skeleton's slots at (x, y) for the instance's pose appended to the ds_list; false unless this is
// a skeleton sprite and both instance and list are given.
bool SpriteDraw_FindSkeletonSlots(CSprite* sprite, CInstance* instance, int32_t list, float x, float y);

void SkeletonDraw_SetBlendModes(bool on);
bool SkeletonDraw_GetBlendModes();
void SkeletonDraw_GetBlendFactors(int32_t mode, bool premultiplied, uint32_t* source, uint32_t* destination);
// The tint cache forgotten (a new run or context).
void SkeletonDraw_ResetTint();

void SkeletonSprite_Draw(SkeletonSprite* sprite, uint32_t colour, float frame, float x, float y, float xScale,
    float yScale, float angle, float alpha);
void SkeletonSprite_DrawAnimation(SkeletonSprite* sprite, const char* animation, const char* skin, uint32_t colour,
    CInstance* instance, float frame, float x, float y, float xScale, float yScale, float angle, float alpha);
void SkeletonSprite_DrawAtTime(SkeletonSprite* sprite, const char* animation, const char* skin, uint32_t colour,
    float time, float x, float y, float xScale, float yScale, float angle, float alpha);
void SkeletonSprite_DrawInstance(SkeletonSprite* sprite, const SkeletonInstance* source, const char* animation,
    const char* skin, uint32_t colour, float frame, float x, float y, float xScale, float yScale, float angle,
    float alpha);
void SkeletonSprite_DrawCollisionAt(SkeletonSprite* sprite, const char* animation, CSprite* rateSprite, float frame,
    float x, float y, float xScale, float yScale, float angle);
void SkeletonSprite_DrawSkeleton(SkeletonSprite* sprite, const SkeletonPose* skeleton, uint32_t colour, float alpha);
void SkeletonSprite_DrawCollision(SkeletonSprite* sprite, const SkeletonBounds* bounds);
void SkeletonDraw_Line(float x1, float y1, float x2, float y2);
// The slot's region (corners 0, 1, 2, 2, 3, 0) or mesh attachment with one colour word for every vertex:
// no tint, blend mode or clipping. Nothing for another kind or an attachment without a texture page.
void SkeletonDraw_RegionQuad(const SkeletonPose* skeleton, int32_t slot, uint32_t colour);
void SkeletonDraw_Mesh(const SkeletonPose* skeleton, int32_t slot, uint32_t colour);
