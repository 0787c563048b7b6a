// The skeleton of an instance: bounding box and collision tests.
#include "skeleton/skeleton_instance.h"

// least real: the skeleton runtime computes the box of the current animation's attachments; the
// skeleton holds no geometry yet, so there is never a box.
bool SkeletonInstance_GetBoundingBox(CInstance*, InstanceBox*, float, float, float, float, float, float)
{
    return false;
}

// least real: the tests against the skeleton's attachment polygons; without geometry nothing is hit.
bool SkeletonInstance_CollidePoint(CInstance*, float, float)
{
    return false;
}

// least real: as above.
bool SkeletonInstance_CollideRectangle(CInstance*, float, float, float, float)
{
    return false;
}

// least real: as above.
bool SkeletonInstance_CollideEllipse(CInstance*, float, float, float, float)
{
    return false;
}

// least real: as above.
bool SkeletonInstance_CollideLine(CInstance*, float, float, float, float)
{
    return false;
}

// least real: as above.
bool SkeletonInstance_CollideSkeleton(CInstance*, CInstance*)
{
    return false;
}

// least real: as above.
bool SkeletonInstance_CollideSprite(CInstance*, CInstance*)
{
    return false;
}
