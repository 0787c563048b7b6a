// CInstance setters: position, image transform, sprite and mask, motion values, alarms, path
// position and deactivation, each keeping the derived state consistent.
#include "instance/instance.h"

#include <cmath>

#include "core/memory_manager.h"
#include "core/run_state.h"
#include "skeleton/skeleton_animation.h"
#include "sprite/sprite_table.h"
#include "instance/skeleton_state.h"

void CInstance::SetPosition(float x, float y)
{
    // A skeleton sprite's state exists before the move, so its bounds follow the instance from the start.
    if (i_spriteindex >= 0) [[unlikely]] {
        const CSprite* sprite = Sprite_Data(i_spriteindex);
        if (sprite && sprite->m_kind == SPRITE_KIND_SKELETON)
            GetSkeletonInstance();
    }
    // An unmoved instance returns early, which saves a box computation and a collision update. One
    // with a skeleton goes on even when the coordinates are equal, so its box is marked stale on
    // each call.
    if (!m_skeleton && x == i_x && y == i_y)
        return;
    i_x = x;
    i_y = y;
    m_instanceFlags |= INSTANCE_FLAG_BBOX_DIRTY;
    QueueCollisionUpdate();
}

// Sets the simple-draw flag only while scale, angle, blend and alpha are all neutral. The flag is
// a cached answer, so code that writes one of these fields directly has to call this afterwards.
void CInstance::UpdateSimpleDraw()
{
    bool simple = i_imagescalex == 1 && i_imagescaley == 1 && i_imageangle == 0 && i_imageblend == 0xFFFFFF
                  && i_imagealpha == 1;
    if (simple)
        m_instanceFlags |= INSTANCE_FLAG_SIMPLE_DRAW;
    else
        m_instanceFlags &= ~INSTANCE_FLAG_SIMPLE_DRAW;
}

// Shared by the scale and angle setters. The field is written before the flag is worked out again,
// since UpdateSimpleDraw reads the fields. These values also shape the bounding box, hence the
// stale mark and the queued update.
static void Instance_SetTransform(CInstance* instance, float* field, float value)
{
    if (*field == value)
        return;
    *field = value;
    instance->UpdateSimpleDraw();
    instance->m_instanceFlags |= INSTANCE_FLAG_BBOX_DIRTY;
    instance->QueueCollisionUpdate();
}

void CInstance::SetImageScaleX(float value)
{
    Instance_SetTransform(this, &i_imagescalex, value);
}

void CInstance::SetImageScaleY(float value)
{
    Instance_SetTransform(this, &i_imagescaley, value);
}

void CInstance::SetImageAngle(float value)
{
    Instance_SetTransform(this, &i_imageangle, value);
}

void CInstance::SetSpriteIndex(int32_t index)
{
    if (index == i_spriteindex)
        return;
    // Forgets the old sprite's frame count, so the next GetImageIndex on a skeleton just records
    // the new count and does not rescale the index by a ratio between two unrelated sprites.
    i_lastanimlength = -1;
    i_spriteindex = index;
    const CSprite* sprite = Sprite_Data(index);
    // With 5 frames an index of 4.9 stays and 5.0 goes back to 0. Without a sprite the count is 0,
    // so an index of 0 or more is reset.
    int32_t frames = sprite ? sprite->m_frameCount : 0;
    // Compared as a double: an index restored from a save may lie past every integer type, or be NaN.
    if (std::floor(double(i_imageindex)) >= double(frames))
        SetImageIndex(0);
    if (sprite)
        Instance_RemakeSkeleton(this);
    m_instanceFlags |= INSTANCE_FLAG_BBOX_DIRTY;
    QueueCollisionUpdate();
}

int32_t CInstance::GetImageNumber() const
{
    const CSprite* sprite = Sprite_Data(i_spriteindex);
    if (sprite && sprite->m_kind == SPRITE_KIND_SKELETON) {
        // The cast is needed because GetSkeletonInstance is not const, although this getter is.
        SkeletonInstance* record = const_cast<CInstance*>(this)->GetSkeletonInstance();
        return int32_t(SkeletonInstance_GetAnimationFrameCount(record, sprite, 0));
    }
    return sprite ? sprite->m_frameCount : 0;
}

float CInstance::GetImageIndex() const
{
    // Only an existing skeleton state is consulted. Unlike GetImageNumber, this getter does not
    // ask for one to be made.
    const CSprite* sprite = m_skeleton ? Sprite_Data(i_spriteindex) : nullptr;
    if (!sprite || sprite->m_kind != SPRITE_KIND_SKELETON)
        return i_imageindex;
    auto* record = static_cast<SkeletonInstance*>(m_skeleton);
    float count = SkeletonInstance_GetAnimationFrameCount(record, sprite, 0);
    // The index and the last frame keep their place in the animation when its frame count changes; a
    // count of 0 on either side has no place to keep.
    if (count != i_lastanimlength) {
        // If the count goes from 10 to 20 the ratio is 2, so index 4 becomes 8 and last frame 3
        // becomes 6. Storing the new count afterwards keeps the next read from scaling again.
        if (count > 0 && i_lastanimlength > 0) {
            float ratio = count / i_lastanimlength;
            const_cast<CInstance*>(this)->i_imageindex *= ratio;
            record->lastFrame = std::trunc(ratio * record->lastFrame);
        }
        i_lastanimlength = count;
    }
    return i_imageindex;
}

void CInstance::SetMaskIndex(int32_t index)
{
    if (index == i_maskindex)
        return;
    i_maskindex = index;
    m_instanceFlags |= INSTANCE_FLAG_BBOX_DIRTY;
    QueueCollisionUpdate();
}

void CInstance::SetDirection(float value)
{
    // Brings the angle into one turn: 725 becomes 5. fmod keeps the sign of its argument, so -90
    // stays -90 and needs the added 360 to become 270.
    float direction = std::fmod(value, 360.0f);
    if (direction < 0)
        direction += 360.0f;
    i_direction = direction;
    ComputeSpeedVector();
}

// Speed and direction form one description of the motion, hspeed and vspeed the other. Each setter
// writes its own field first and then has the other pair recomputed from it.
void CInstance::SetSpeed(float value)
{
    if (value == i_speed)
        return;
    i_speed = value;
    ComputeSpeedVector();
}

void CInstance::SetHSpeed(float value)
{
    if (value == i_hspeed)
        return;
    i_hspeed = value;
    ComputeDirectionAndSpeed();
}

void CInstance::SetVSpeed(float value)
{
    if (value == i_vspeed)
        return;
    i_vspeed = value;
    ComputeDirectionAndSpeed();
}

// An index outside the alarm array reads -1, and SetAlarm ignores such an index, so callers may
// pass unchecked values.
int32_t CInstance::GetAlarm(int32_t index) const
{
    return index >= 0 && index < INSTANCE_ALARM_COUNT ? i_alarm[index] : -1;
}

void CInstance::SetAlarm(int32_t index, int32_t value)
{
    if (index >= 0 && index < INSTANCE_ALARM_COUNT)
        i_alarm[index] = value;
}

// Makes the path and timeline record on first need, with no path, no timeline and a timeline speed
// of 1. Code that only wants to read should test m_pathTimeline itself, or it will allocate a
// record for an instance that never uses one.
InstancePathState* CInstance::GetPathState()
{
    if (!m_pathTimeline) {
        m_pathTimeline = static_cast<InstancePathState*>(
            MemoryManager::Alloc(sizeof(InstancePathState), __FILE__, __LINE__, true));
        m_pathTimeline->pathIndex = -1;
        m_pathTimeline->timelineIndex = -1;
        m_pathTimeline->timelineSpeed = 1.0f;
    }
    return m_pathTimeline;
}

static float Path_Clamp(float value)
{
    // 1.25 becomes 1 and -0.5 becomes 0. A NaN fails both comparisons and passes through
    // unchanged.
    return value < 0 ? 0 : value > 1 ? 1 : value;
}

void CInstance::SetPathPosition(float value)
{
    GetPathState()->pathPosition = Path_Clamp(value);
}

void CInstance::SetPathPositionPrevious(float value)
{
    GetPathState()->pathPositionPrevious = Path_Clamp(value);
}

void CInstance::SetDeactivated(bool on)
{
    bool was = (m_instanceFlags & INSTANCE_FLAG_DEACTIVATED) != 0;
    // Only a real return to the active state queues a collision update; activating an instance
    // that is already active does not.
    if (!on && was)
        QueueCollisionUpdate();
    if (on)
        m_instanceFlags |= INSTANCE_FLAG_DEACTIVATED;
    else
        m_instanceFlags &= ~INSTANCE_FLAG_DEACTIVATED;
    // A change moves the instance from one list to the other, so both are marked stale together. A
    // repeated call with the same state leaves them valid.
    if (on != was) {
        g_ActiveListStale = true;
        g_DeactivatedListStale = true;
    }
}
