// Skeleton bounds and collision: the box of an instance's bounding-box attachments, precise tests against
// points, lines, rectangles, ellipses, other skeletons and sprite masks, bound queries and whether a
// point falls on a slot's attachment. The record forms pose the record first; the instance forms are what instance code calls.
#pragma once
#include <cstdint>

class CInstance;
class CSprite;
struct InstanceBox;
struct SkeletonInstance;
struct SkeletonAttachment;
struct SkeletonPose;

// A pose: frame, position, scales and angle in degrees.
struct SkeletonPoseArgs {
    float frame, x, y, xScale, yScale, angle;
};

bool SkeletonInstance_GetBoundingBox(SkeletonInstance* record, InstanceBox* box, float frame, float x, float y,
    float xScale, float yScale, float angle);
bool SkeletonInstance_GetMinMax(SkeletonInstance* record, float* minX, float* minY, float* maxX, float* maxY);
int32_t SkeletonInstance_GetBoundsCount(SkeletonInstance* record);
// The n-th polygon: its attachment's name, point count and (when coordinates is given) its floats.
bool SkeletonInstance_GetBounds(SkeletonInstance* record, int32_t n, const char** name, int32_t* points,
    float* coordinates, int32_t capacity);
bool SkeletonInstance_CollidePoint(SkeletonInstance* record, const SkeletonPoseArgs& pose, float px, float py);
bool SkeletonInstance_CollideLine(SkeletonInstance* record, const SkeletonPoseArgs& pose, float x1, float y1,
    float x2, float y2);
bool SkeletonInstance_CollideRectangle(SkeletonInstance* record, const SkeletonPoseArgs& pose, float x1, float y1,
    float x2, float y2);
bool SkeletonInstance_CollideEllipse(SkeletonInstance* record, int32_t left, int32_t top, int32_t right,
    int32_t bottom, const SkeletonPoseArgs& pose);
bool SkeletonInstance_CollideSkeleton(SkeletonInstance* record, SkeletonInstance* other, const SkeletonPoseArgs& pose,
    const SkeletonPoseArgs& otherPose);
bool SkeletonInstance_CollideSprite(SkeletonInstance* record, CSprite* other, const InstanceBox& otherBox,
    float otherFrame, const SkeletonPoseArgs& pose, float otherX, float otherY, float otherXScale, float otherYScale,
    float otherAngle);
// Whether the point falls on the slot's region, mesh or bounding box in the posed skeleton.
bool SkeletonInstance_RegionContainsPoint(const SkeletonPose* pose, int32_t slot, float px, float py);
bool SkeletonInstance_MeshContainsPoint(const SkeletonPose* pose, int32_t slot, float px, float py);
bool SkeletonInstance_BoxContainsPoint(const SkeletonPose* pose, int32_t slot, float px, float py);

// Instance forms: the instance's record posed by its image index, position, scales and angle (with the
// instance as drawing context for the box).
bool SkeletonInstance_GetBoundingBox(CInstance* instance, InstanceBox* box, float imageIndex, float x, float y,
    float xscale, float yscale, float angle);
bool SkeletonInstance_CollidePoint(CInstance* instance, float px, float py);
bool SkeletonInstance_CollideRectangle(CInstance* instance, float x1, float y1, float x2, float y2);
bool SkeletonInstance_CollideEllipse(CInstance* instance, float x1, float y1, float x2, float y2);
bool SkeletonInstance_CollideLine(CInstance* instance, float x1, float y1, float x2, float y2);
bool SkeletonInstance_CollideSkeleton(CInstance* instance, CInstance* other);
bool SkeletonInstance_CollideSprite(CInstance* instance, CInstance* other);
