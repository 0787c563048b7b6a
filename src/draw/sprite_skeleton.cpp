// Skeleton sprites' slot query: the instance's frame wrapped by its animation, handed to the skeleton.
#include <cmath>

#include "draw/skeleton_draw.h"
#include "instance/instance.h"
#include "skeleton/skeleton_animation.h"
#include "draw/skeleton_slots_at_point.h"
#include "skeleton/skeleton_sprite.h"
#include "sprite/sprite.h"

// Looks up the slots of an instance's skeleton at a point, posed as the instance stands; true says
// the query ran, not that a slot was found.
bool SpriteDraw_FindSkeletonSlots(CSprite* s, CInstance* instance, int32_t list, float x, float y)
{
    if (s->m_kind != SPRITE_KIND_SKELETON || !instance || list < 0)
        return false;
    SkeletonInstance* state = instance->GetSkeletonInstance();
    float frame = instance->GetImageIndex();
    float count = SkeletonInstance_GetAnimationFrameCount(state, s, 0);
    // The inner fmod keeps the sign, so the count is added and wrapped again: with 10 frames, -3
    // becomes 7 and 12 becomes 2. A count of 0 is skipped, as fmod would give NaN.
    if (count > 0.0f)
        frame = std::fmod(std::fmod(frame, count) + count, count);
    SkeletonPoseArgs pose{frame, instance->i_x, instance->i_y, instance->i_imagescalex, instance->i_imagescaley,
        instance->i_imageangle};
    SkeletonSprite_FindSlotsAtPoint(s->m_skeleton, instance, nullptr, nullptr, list, pose, x, y);
    return true;
}
