// The skeleton state of an instance: making, copying and freeing the record, the pose update that turns
// frame numbers into animation time and performs the animation update event on the instance, and the
// bridge of keyed events into ev_animation_event.
#include "instance/skeleton_state.h"

#include <cmath>
#include <cstring>

#include "core/memory_manager.h"
#include "data/ds_containers.h"
#include "data/ds_native.h"
#include "sprite/sprite.h"
#include "sprite/sprite_table.h"
#include "instance/drawing_instance.h"
#include "instance/instance.h"
#include "instance/perform_event.h"
#include "script/event.h"
#include "skeleton/skeleton_animation.h"
#include "skeleton/skeleton_pose.h"
#include "skeleton/skeleton_sprite.h"
#include "skeleton/skeleton_text.h"

// Keeps an instance's skeleton record matched to its sprite and turns frame numbers into poses. A
// record is built from the sprite's data, reused while the sprite stays the same and replaced
// otherwise. An update turns the distance between the last frame and the new one into animation
// time, applies it, places the skeleton, performs the animation update event and then refreshes
// world transforms and bounds. Script run from these events can release the record in mid-update,
// so the updating count and the released flag put off the actual freeing to the outermost update.
SkeletonInstance* SkeletonState_NewInstance(SkeletonSprite* sprite)
{
    auto* record = SkeletonText_Array<SkeletonInstance>(1);
    SkeletonInstance_Init(record, sprite);
    return record;
}

// A sprite without data leaves a record with no skeleton, which the update functions skip. It
// still counts as this sprite's record and is not remade on the next request.
void SkeletonInstance_Init(SkeletonInstance* record, SkeletonSprite* sprite)
{
    *record = SkeletonInstance{};
    record->currentAnimation = -1;
    record->sprite = sprite;
    if (const SkeletonData* data = SkeletonSprite_Data(sprite))
        SkeletonInstance_Build(record, data);
}

void SkeletonInstance_Build(SkeletonInstance* record, const SkeletonData* data)
{
    record->data = data;
    record->skeleton = SkeletonPose_Create(data);
    if (!record->skeleton)
        return;
    // The setup scales have to be read now: the pose update overwrites the root bone's scale and
    // multiplies the caller's scale by these. A setup scale of 0.5 and an xScale of 2 give a root
    // scale of 1.
    record->rootSetupScaleX = record->skeleton->bones[0].scaleX;
    record->rootSetupScaleY = record->skeleton->bones[0].scaleY;
    record->bounds = SkeletonText_Array<SkeletonBounds>(1);
    record->state = SkeletonAnimState_Create(data);
    record->state->rendererObject = record;
    record->state->listener = SkeletonInstance_AnimationListener;
    if (data->animationCount > 0)
        SkeletonInstance_StartAnimation(record, 0);
    if (data->defaultSkin >= 0)
        SkeletonPose_SetSkin(record->skeleton, data->skins[data->defaultSkin].name);
    SkeletonPose_SetSlotsToSetup(record->skeleton);
}

void SkeletonInstance_CopyFrom(SkeletonInstance* record, const SkeletonInstance* source)
{
    *record = SkeletonInstance{};
    record->currentAnimation = -1;
    record->sprite = source->sprite;
    if (!source->data)
        return;
    SkeletonInstance_Build(record, source->data);
    if (!record->skeleton)
        return;
    for (int32_t t = 0; source->state && t < source->state->trackCount; t++) {
        int32_t animation = SkeletonData_FindAnimation(record->data, SkeletonInstance_GetAnimationName(source, 0));
        if (animation >= 0)
            SkeletonInstance_StartAnimation(record, animation);
    }
    const SkeletonPose* from = source->skeleton;
    SkeletonPose_SetSkin(record->skeleton, from->skin >= 0 ? source->data->skins[from->skin].name : "");
    SkeletonPose_SetSlotsToSetup(record->skeleton);
    // Custom attachments go in before the loop below, which picks attachments by name and may ask
    // for one of them. Both follow the reset to setup, which would otherwise undo the shown
    // attachments.
    for (int32_t i = 0; i < source->customCount; i++)
        SkeletonInstance_CopyCustomAttachment(record, source->customAttachments[i], source->customAtlases[i]);
    for (int32_t i = 0; i < record->data->slotCount; i++)
        if (const SkeletonAttachment* shown = from->slots[i].attachment)
            SkeletonInstance_SetAttachment(record, record->data->slots[i].name, shown->name, false);
    for (int32_t i = 0; source->state && i < source->state->mixCount; i++) {
        const SkeletonMix& m = source->state->mixes[i];
        SkeletonAnimState_SetMix(record->state, m.from, m.to, m.duration);
    }
    record->drawCollision = source->drawCollision;
    record->skeleton->x = -from->x;
    const SkeletonBone& root = from->bones[0];
    // The update stores the root rotation as the negated angle, so the negation here gives it
    // back: a stored -30 is passed as 30 and stored as -30 again. The null instance keeps the
    // animation update event from being performed during a copy.
    SkeletonInstance_Update(record, nullptr, nullptr, source->lastFrame, from->x, from->y, root.scaleX, root.scaleY,
        -root.rotation);
    // The jump to the source's frame is not playback, so the direction it left is dropped;
    // otherwise the next lower frame would be taken as a wrap to the start.
    record->lastDirection = 0;
    record->forceUpdate = false;
}

static SkeletonSprite* Instance_SkeletonSpriteOf(const CInstance* instance)
{
    CSprite* sprite = Sprite_Data(instance->i_spriteindex);
    return sprite && sprite->m_kind == SPRITE_KIND_SKELETON ? sprite->m_skeleton : nullptr;
}

// Declared with the instance, which asks for its skeleton state from below the skeleton code.
SkeletonInstance* CInstance::GetSkeletonInstance()
{
    auto* record = static_cast<SkeletonInstance*>(m_skeleton);
    SkeletonSprite* sprite = Instance_SkeletonSpriteOf(this);
    if (record && record->sprite == sprite)
        return record;
    SkeletonInstance_Delete(record);
    m_skeleton = sprite ? SkeletonState_NewInstance(sprite) : nullptr;
    return static_cast<SkeletonInstance*>(m_skeleton);
}

void Instance_RemakeSkeleton(CInstance* instance)
{
    // Unlike GetSkeletonInstance, this replaces the record even when the sprite is the same, so
    // animation progress starts afresh.
    auto* record = static_cast<SkeletonInstance*>(instance->m_skeleton);
    SkeletonSprite* sprite = Instance_SkeletonSpriteOf(instance);
    SkeletonInstance_Delete(record);
    instance->m_skeleton = sprite ? SkeletonState_NewInstance(sprite) : nullptr;
}

void Instance_ReleaseSkeleton(CInstance* instance)
{
    SkeletonInstance_Delete(static_cast<SkeletonInstance*>(instance->m_skeleton));
    instance->m_skeleton = nullptr;
}

void Instance_CopySkeleton(CInstance* target, CInstance* source)
{
    auto* from = static_cast<SkeletonInstance*>(source->m_skeleton);
    // Copying onto itself must stop here, since the delete below would release the very record
    // being copied. A source without a record leaves the target's own in place.
    if (!from || target == source)
        return;
    SkeletonInstance_Delete(static_cast<SkeletonInstance*>(target->m_skeleton));
    auto* record = SkeletonText_Array<SkeletonInstance>(1);
    SkeletonInstance_CopyFrom(record, from);
    target->m_skeleton = record;
}

static float Instance_SkeletonWrap(float v, float p)
{
    // The second fmod brings negative frames into the period: for v -3 and p 10 the first gives
    // -3, adding 10 gives 7, and 7 stays. p must be above zero, which the caller checks.
    return float(std::fmod(std::fmod(double(v), double(p)) + double(p), double(p)));
}

// Steps 5 to 9 of the pose update: advance, apply, place, the update event, the world transform.
static void Instance_SkeletonApply(SkeletonInstance* record, CInstance* instance, CSprite* sprite, float frame,
    float x, float y, float sx, float sy, float angle)
{
    SkeletonPose* k = record->skeleton;
    const SkeletonTrackEntry* track0 = SkeletonAnimState_Track(record->state, 0);
    if (track0 && record->currentAnimation >= 0) {
        float duration = record->data->animations[track0->animation].duration;
        float p = float(SkeletonInstance_RateA(sprite) * double(duration));
        if (p > 0) {
            float w = Instance_SkeletonWrap(frame, p), a = Instance_SkeletonWrap(record->lastFrame, p);
            // A move of half the period or more is read as a wrap, not as a direction. With p 30,
            // a 28 and w 2 the distance is 26, so direction becomes 0.
            int32_t direction = std::fabs(w - a) >= p / 2 ? 0 : w > a ? 1 : w < a ? -1 : 0;
            // After forward playback a lower frame means the loop came round: in that example w2
            // is 32 and the advance is 4 frames instead of -26.
            float w2 = w < a && record->lastDirection > 0 ? w + p : w;
            // Without a known direction, a drop of nearly the whole period also counts as a wrap:
            // p 30, a 29 and w2 0 give target 30, one frame on.
            float target = a - w2 >= p - 1 ? w2 + p : w2;
            record->lastDirection = direction;
            float current = record->data->animations[record->currentAnimation].duration;
            // The advance is a share of the period scaled to the current animation's duration: 4
            // of 30 frames with a duration of 1.5 is 0.2.
            SkeletonAnimState_Update(record->state, (target - a) / p * current);
        }
    }
    SkeletonAnimState_Apply(record->state, k);
    if (record->released)
        return;
    record->lastFrame = frame;
    k->x = x, k->y = y;
    // Mirroring sits in the skeleton's scale and size in the root bone: sx -2 gives -1 and 2.
    // Written after the apply, these replace whatever the animation keyed for the root's scale and
    // rotation.
    k->scaleX = sx < 0 ? -1.0f : 1.0f;
    k->scaleY = sy < 0 ? -1.0f : 1.0f;
    k->bones[0].scaleX = std::fabs(sx);
    k->bones[0].scaleY = std::fabs(sy);
    k->bones[0].rotation = -angle;
    record->forceUpdate = false;
    if (instance) {
        // The event comes before the world transform so that bones moved by its handler count in
        // the transform and the bounds.
        PerformEvent_Instance(instance, instance, EVENT_OTHER, OTHER_EVENT_ANIMATION_UPDATE);
        if (record->released)
            return;
    }
    SkeletonPose_UpdateWorldTransform(k);
    SkeletonBounds_Update(record->bounds, k);
}

void SkeletonInstance_Update(SkeletonInstance* record, CInstance* instance, CSprite* sprite, float frame, float x,
    float y, float xScale, float yScale, float angle)
{
    if (!record || !record->skeleton)
        return;
    SkeletonPose* k = record->skeleton;
    float sx = xScale * record->rootSetupScaleX, sy = yScale * record->rootSetupScaleY;
    float signX = sx < 0 ? -1.0f : 1.0f, signY = sy < 0 ? -1.0f : 1.0f;
    bool unchanged = !record->forceUpdate && frame == record->lastFrame && k->x == x && k->y == y
                     && k->bones[0].scaleX == std::fabs(sx) && k->bones[0].scaleY == std::fabs(sy)
                     && k->scaleX == signX && k->scaleY == signY && k->bones[0].rotation == -angle;
    record->updating++;
    if (unchanged) {
        if (instance) {
            PerformEvent_Instance(instance, instance, EVENT_OTHER, OTHER_EVENT_ANIMATION_UPDATE);
            if (!record->released) {
                SkeletonPose_UpdateWorldTransform(k);
                SkeletonBounds_Update(record->bounds, k);
            }
        }
    } else {
        if (instance && !sprite)
            sprite = Sprite_Data(instance->i_spriteindex);
        Instance_SkeletonApply(record, instance, sprite, frame, x, y, sx, sy, angle);
    }
    // A script that changed the sprite or copied another instance over this one freed the record while
    // it was in use: it goes now.
    if (--record->updating == 0 && record->released) {
        // A handler may start a nested update of the same record: the inner one brings the count
        // from 2 to 1 and leaves the record, the outer one frees it.
        SkeletonInstance_Free(record);
        MemoryManager::Free(record);
    }
}

void SkeletonInstance_UpdateAtTime(SkeletonInstance* record, float time, float x, float y, float xScale,
    float yScale, float angle)
{
    if (!record || !record->skeleton)
        return;
    float frame = 0;
    const SkeletonTrackEntry* e = SkeletonAnimState_Track(record->state, 0);
    if (e && record->currentAnimation >= 0) {
        float duration = record->data->animations[record->currentAnimation].duration;
        double period = SkeletonInstance_RateC() * double(record->data->animations[e->animation].duration);
        // Rounds to the nearest frame: time 0.5 in a duration of 2 over a period of 50 frames is
        // 12.5 and becomes 13.
        if (duration > 0)  // an empty animation poses at frame 0
            frame = float(std::floor(double(time) / duration * period + 0.5));
    }
    SkeletonInstance_Update(record, nullptr, nullptr, frame, x, y, xScale, yScale, angle);
}

void SkeletonInstance_AnimationListener(SkeletonAnimState*, int32_t type, int32_t track, const SkeletonEvent* event)
{
    SkeletonInstance_PerformAnimationEvent(track, type, event);
}

void SkeletonInstance_PerformAnimationEvent(int32_t track, int32_t type, const SkeletonEvent* event)
{
    // The event goes to the drawing instance, not to an owner looked up from the record, and is
    // dropped when there is none.
    CInstance* self = g_DrawingInstance;
    if (type != SKELETON_NOTIFY_EVENT || !event || !event->data || !self)
        return;
    const SkeletonEventData* data = event->data;
    const char* text = event->stringValue ? event->stringValue : data->stringValue ? data->stringValue : "";
    int32_t map = CreateDsMap(5, "name", 0.0, data->name ? data->name : "", "track", double(track), nullptr,
        "integer", double(event->intValue), nullptr, "float", double(event->floatValue), nullptr, "string", 0.0, text);
    uint64_t serial = 0;
    {
        DsMutexGuard lock;
        if (CDS_Map* m = DsMap_Get(map))
            serial = m->m_serial;
    }
    g_EventDataMap = map;
    PerformEvent_Instance(self, self, EVENT_OTHER, OTHER_EVENT_ANIMATION_EVENT);
    if (map >= 0) {
        // Only the bridge's own map goes: the handler may have destroyed it and another taken its slot.
        DsMutexGuard lock;
        CDS_Map* m = DsMap_Get(map);
        if (m && m->m_serial == serial)
            DsTable_Destroy(DS_KIND_MAP, map);
    }
    g_EventDataMap = -1;
}
