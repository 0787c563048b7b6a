// CInstance shape tests.
#include "instance/instance.h"

// least real: also requires a bounding-box sprite with frames, tests the rotated box of sprites that
// ask for it, and with precise set tests the skeleton's or the sprite's per-pixel mask.
bool CInstance::CollisionPoint(bool, float px, float py)
{
    if (m_instanceFlags & INSTANCE_FLAG_DESTROYED)
        return false;
    Compute_BoundingBox(false);
    return !(px >= static_cast<float>(i_bbox.right + 1) || px < static_cast<float>(i_bbox.left)
             || py >= static_cast<float>(i_bbox.bottom + 1) || py < static_cast<float>(i_bbox.top));
}
