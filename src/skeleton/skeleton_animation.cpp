// The skeleton state's own record operations: starting an animation, freeing the record (deferred while it
// is posed), the frame rates and the frame count of an animation.
#include "skeleton/skeleton_animation.h"

#include "core/memory_manager.h"
#include "sprite/sprite.h"
#include "format/game_file.h"
#include "os/timing.h"
#include "room_record/room.h"
#include "skeleton/skeleton_data.h"
#include "skeleton/skeleton_pose.h"

// Ends a skeleton record's life, starts its track-0 animations and supplies the rates that turn
// animation time into frames. Deleting a record while its updating count is above zero only sets a
// flag; otherwise its parts are freed first and then its own memory. The rates hang on
// GameData_NewFormat: without it the running room's speed is used, with it the sprite's speed or
// the game timer. The frame count multiplies rate A by the duration of the animation on a track.
void SkeletonInstance_Delete(SkeletonInstance* record)
{
    if (!record)
        return;
    if (record->updating > 0) {  // the running update frees it when it returns
        record->released = true;
        return;
    }
    SkeletonInstance_Free(record);
    MemoryManager::Free(record);
}

bool SkeletonInstance_StartAnimation(SkeletonInstance* record, int32_t animation)
{
    SkeletonTrackEntry* entry = SkeletonAnimState_SetAnimation(record->state, 0, animation, true);
    if (!entry)
        return false;
    // A mix leaves lastFrame as it was; only a start without one resets it.
    if (entry->mixDuration == 0)
        record->lastFrame = 0;
    // Set only once an entry exists, so a failed start keeps the previous index.
    record->currentAnimation = animation;
    return entry->mixDuration != 0;
}

static void SkeletonBounds_Free(SkeletonBounds* b)
{
    if (!b)
        return;
    // Runs to capacity, not count: an update resets count but keeps polygon buffers for reuse, so
    // entries past count can still own memory.
    for (int32_t i = 0; i < b->capacity; i++)
        MemoryManager::Free(b->polygons[i]);
    MemoryManager::Free(b->boxes);
    MemoryManager::Free(b->slots);
    MemoryManager::Free(b->polygons);
    MemoryManager::Free(b->polygonLengths);
    MemoryManager::Free(b->polygonCapacities);
    MemoryManager::Free(b);
}

void SkeletonInstance_Free(SkeletonInstance* record)
{
    SkeletonAnimState_Free(record->state);
    SkeletonBounds_Free(record->bounds);
    SkeletonPose_Free(record->skeleton);
    for (int32_t i = 0; i < record->customCount; i++) {
        SkeletonAttachment_Free(record->customAttachments[i]);
        SkeletonAtlas_Free(record->customAtlases[i]);  // the atlas never owns its page's texture
    }
    MemoryManager::Free(record->customAttachments);
    MemoryManager::Free(record->customAtlases);
    // The record outlives this call, so cleared pointers and a zero count keep it from reaching
    // freed parts.
    record->state = nullptr;
    record->bounds = nullptr;
    record->skeleton = nullptr;
    record->customAttachments = nullptr;
    record->customAtlases = nullptr;
    record->customCount = 0;
}

static double SkeletonInstance_RoomRate()
{
    return g_RunRoom ? double(g_RunRoom->m_speed) : 30.0;
}

double SkeletonInstance_RateA(const CSprite* sprite)
{
    if (!GameData_NewFormat)
        return SkeletonInstance_RoomRate();
    if (sprite && sprite->m_playbackSpeedType != 1)
        return double(sprite->m_playbackSpeed);
    return FrameTimer_GetFPS(&g_GameTimer);
}

int32_t SkeletonInstance_RateB()
{
    if (!GameData_NewFormat)
        return int32_t(SkeletonInstance_RoomRate());
    double fps = FrameTimer_GetFPS(&g_GameTimer);
    // Converting an out-of-range double to int32_t is undefined, so the range is tested first. NaN
    // fails both comparisons and gives 0; 59.94 is cut to 59.
    return fps > -2147483648.0 && fps < 2147483647.0 ? int32_t(fps) : 0;
}

double SkeletonInstance_RateC()
{
    return GameData_NewFormat ? FrameTimer_GetFPS(&g_GameTimer) : SkeletonInstance_RoomRate();
}

float SkeletonInstance_GetAnimationFrameCount(const SkeletonInstance* record, const CSprite* sprite, int32_t track)
{
    const SkeletonTrackEntry* e =
        record ? SkeletonAnimState_Track(const_cast<SkeletonAnimState*>(record->state), track) : nullptr;
    if (!e)
        return 0.0f;
    // A duration of 1.5 at a rate of 30 gives 45 frames; the product is not rounded.
    return float(SkeletonInstance_RateA(sprite) * double(record->data->animations[e->animation].duration));
}
