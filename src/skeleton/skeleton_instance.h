// The skeleton of an instance with a skeleton sprite: its bounding box and collision tests.
#pragma once
#include <cstdint>

class CInstance;
struct InstanceBox;

// True when the skeleton produced the box for the frame, position, scales and angle.
bool SkeletonInstance_GetBoundingBox(CInstance* instance, InstanceBox* box, float imageIndex, float x, float y,
                                     float xscale, float yscale, float angle);
bool SkeletonInstance_CollidePoint(CInstance* instance, float px, float py);
bool SkeletonInstance_CollideRectangle(CInstance* instance, float x1, float y1, float x2, float y2);
bool SkeletonInstance_CollideEllipse(CInstance* instance, float x1, float y1, float x2, float y2);
bool SkeletonInstance_CollideLine(CInstance* instance, float x1, float y1, float x2, float y2);
bool SkeletonInstance_CollideSkeleton(CInstance* instance, CInstance* other);
bool SkeletonInstance_CollideSprite(CInstance* instance, CInstance* other);
