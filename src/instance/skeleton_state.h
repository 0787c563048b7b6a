// The skeleton state an instance owns: making, copying and freeing it with the instance and its sprite, and
// the pose update, which performs the animation update event on the instance and hands keyed events to
// the drawing instance's animation event. With it, the bounds and collision tests that pose the state.
#pragma once
#include <cstdint>

#include "instance/skeleton_collision.h"

class CInstance;
class CSprite;
struct SkeletonInstance;
struct SkeletonSprite;
struct SkeletonData;
struct SkeletonAnimState;
struct SkeletonEvent;

// A new record from the sprite (SkeletonInstance_Init).
SkeletonInstance* SkeletonState_NewInstance(SkeletonSprite* sprite);
void SkeletonInstance_Init(SkeletonInstance* record, SkeletonSprite* sprite);
void SkeletonInstance_Build(SkeletonInstance* record, const SkeletonData* data);
void SkeletonInstance_CopyFrom(SkeletonInstance* record, const SkeletonInstance* source);

// After the instance's sprite changed: the old record freed, a new one made for a skeleton sprite.
void Instance_RemakeSkeleton(CInstance* instance);
// The instance's record freed; at the instance's end.
void Instance_ReleaseSkeleton(CInstance* instance);
// The target's record replaced by a copy of the source's (when the source has one).
void Instance_CopySkeleton(CInstance* target, CInstance* source);

void SkeletonInstance_Update(SkeletonInstance* record, CInstance* instance, CSprite* sprite, float frame, float x,
    float y, float xScale, float yScale, float angle);
void SkeletonInstance_UpdateAtTime(SkeletonInstance* record, float time, float x, float y, float xScale, float yScale,
    float angle);
void SkeletonInstance_AnimationListener(SkeletonAnimState* state, int32_t type, int32_t track,
    const SkeletonEvent* event);
void SkeletonInstance_PerformAnimationEvent(int32_t track, int32_t type, const SkeletonEvent* event);
