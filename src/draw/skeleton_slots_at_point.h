// The slots of a skeleton sprite under a point, posed as an instance's state or as a temporary one.
#pragma once
#include <cstdint>

class CInstance;
struct SkeletonSprite;
struct SkeletonPoseArgs;

// The slots under the point, topmost first, into the list (cleared first).
void SkeletonSprite_FindSlotsAtPoint(SkeletonSprite* sprite, CInstance* instance, const char* animation,
    const char* skin, int32_t list, const SkeletonPoseArgs& pose, float px, float py);
