// Skeleton-sprite builtins: argument reading, results and messages over the skeleton state of the
// calling instance (made on first use) and the skeleton data of sprites.
#include "draw/skeleton_builtins.h"

#include <cmath>
#include <cstdint>
#include <cstring>

#include "core/argument_getters.h"
#include "core/array_access.h"
#include "core/console.h"
#include "core/rvalue.h"
#include "core/string_record.h"
#include "core/support.h"
#include "data/ds_tables.h"
#include "draw/sprite_table.h"
#include "instance/instance.h"
#include "instance/instance_id_map.h"
#include "script/runtime_error.h"
#include "skeleton/skeleton_animation.h"
#include "skeleton/skeleton_data.h"
#include "skeleton/skeleton_sprite.h"

namespace {

// Lets skeleton drawing use the slots' blend modes.
bool s_SkeletonBlendModes = true;

void Real(RValue& result, double value)
{
    result.kind = VALUE_REAL;
    result.real = value;
}

void Text(RValue& result, const char* text)
{
    RValue_InitString(&result, text ? text : "");
}

// 1 when the call reached a skeleton, −1 when the instance has none.
void Reached(RValue& result, bool reached)
{
    Real(result, reached ? 1.0 : -1.0);
}

bool IsString(const RValue* args, int index)
{
    return RValue_Kind(&args[index]) == VALUE_STRING;
}

void AnimationSet(RValue& result, CInstance* self, CInstance*, int, RValue* args)
{
    SkeletonInstance* s = SkeletonInstance_Of(self);
    Real(result, s ? 1.0 : 0.0);
    if (s && !SkeletonInstance_SetAnimation(s, ZyGetString(args, 0))) {
        self->SetImageIndex(0.0f);
        SkeletonInstance_SetFrame(s, 0, 0.0f);
    }
}

void AnimationSetExt(RValue& result, CInstance* self, CInstance*, int, RValue* args)
{
    SkeletonInstance* s = SkeletonInstance_Of(self);
    Reached(result, s);
    int32_t track = ZyGetInt32(args, 1);
    if (s && !SkeletonInstance_SetAnimationOnTrack(s, ZyGetString(args, 0), track) && track == 0) {
        self->SetImageIndex(0.0f);
        SkeletonInstance_SetFrame(s, 0, 0.0f);
    }
}

void AnimationGet(RValue& result, CInstance* self, CInstance*, int argc, RValue* args)
{
    int32_t track = argc > 0 ? ZyGetInt32(args, 0) : 0;
    Text(result, SkeletonInstance_GetAnimationName(SkeletonInstance_Of(self), track));
}

void AnimationMix(RValue& result, CInstance* self, CInstance*, int, RValue* args)
{
    SkeletonInstance* s = SkeletonInstance_Of(self);
    Reached(result, s);
    if (s)
        SkeletonInstance_SetMix(s, ZyGetString(args, 0), ZyGetString(args, 1), ZyGetFloat(args, 2));
}

void AnimationGetDuration(RValue& result, CInstance* self, CInstance*, int, RValue* args)
{
    SkeletonInstance* s = SkeletonInstance_Of(self);
    Real(result, s ? SkeletonInstance_GetAnimationDuration(s, ZyGetString(args, 0)) : 0.0);
}

void AnimationGetFrames(RValue& result, CInstance* self, CInstance*, int, RValue* args)
{
    SkeletonInstance* s = SkeletonInstance_Of(self);
    Real(result, s ? SkeletonInstance_GetAnimationFrames(s, ZyGetString(args, 0)) : 0.0);
}

void AnimationClear(RValue& result, CInstance* self, CInstance*, int, RValue* args)
{
    SkeletonInstance* s = SkeletonInstance_Of(self);
    int32_t track = ZyGetInt32(args, 0);
    if (s && track < SkeletonInstance_TrackCount(s))
        SkeletonInstance_ClearTrack(s, track);
    Real(result, 0.0);
}

void AnimationGetFrame(RValue& result, CInstance* self, CInstance*, int, RValue* args)
{
    SkeletonInstance* s = SkeletonInstance_Of(self);
    Real(result, s ? SkeletonInstance_GetFrame(s, ZyGetInt32(args, 0)) : -1.0);
}

void AnimationSetFrame(RValue& result, CInstance* self, CInstance*, int, RValue* args)
{
    if (SkeletonInstance* s = SkeletonInstance_Of(self))
        SkeletonInstance_SetFrame(s, ZyGetInt32(args, 0), ZyGetFloat(args, 1));
    Real(result, 0.0);
}

void AnimationGetEventFrames(RValue& result, CInstance* self, CInstance*, int, RValue* args)
{
    constexpr int32_t MOST = 256;
    double frames[MOST];
    SkeletonInstance* s = SkeletonInstance_Of(self);
    int32_t count =
        s ? SkeletonInstance_GetEventFrames(s, ZyGetString(args, 0), ZyGetString(args, 1), frames, MOST) : 0;
    if (count == 0) {
        ZyCreateArray(&result, 1, -1.0);
        return;
    }
    ZyCreateArray(&result, 0);
    for (int32_t i = 0; i < count; i++)
        Real(*RValue_ArrayElementForWrite(&result, i), frames[i]);
}

void SkinSet(RValue& result, CInstance* self, CInstance*, int, RValue* args)
{
    SkeletonInstance* s = SkeletonInstance_Of(self);
    Reached(result, s);
    if (s)
        SkeletonInstance_SetSkin(s, ZyGetString(args, 0));
}

void SkinGet(RValue& result, CInstance* self, CInstance*, int, RValue*)
{
    Text(result, SkeletonInstance_GetSkinName(SkeletonInstance_Of(self)));
}

void AttachmentSet(RValue& result, CInstance* self, CInstance*, int, RValue* args)
{
    SkeletonInstance* s = SkeletonInstance_Of(self);
    Reached(result, s);
    if (!s)
        return;
    const char* slot = ZyGetString(args, 0);
    if (IsString(args, 1)) {
        SkeletonInstance_SetAttachment(s, slot, ZyGetString(args, 1), false);
        return;
    }
    int32_t sprite = ZyGetInt32(args, 1);
    if (!Sprite_Exists(sprite)) {
        SkeletonInstance_SetAttachment(s, slot, nullptr, false);
        return;
    }
    // An attachment named like the sprite, made once from its frame 0.
    const char* name = Sprite_GetName(sprite);
    CSprite* data = Sprite_Data(sprite);
    if (!SkeletonInstance_FindAttachment(s, slot, name))
        SkeletonInstance_CreateSpriteAttachment(s, name, sprite, 0, 0xFFFFFFFF, float(data->m_xOrigin),
            float(data->m_yOrigin), 1.0f, 1.0f, 0.0f, 1.0f);
    SkeletonInstance_SetAttachment(s, slot, name, false);
}

void AttachmentGet(RValue& result, CInstance* self, CInstance*, int, RValue* args)
{
    Text(result, SkeletonInstance_GetAttachmentName(SkeletonInstance_Of(self), ZyGetString(args, 0)));
}

void AttachmentCreateWith(RValue& result, CInstance* self, RValue* args, uint32_t colour, float alpha)
{
    Real(result, -1.0);
    SkeletonInstance* s = SkeletonInstance_Of(self);
    int32_t index = ZyGetInt32(args, 1);
    int32_t frame = ZyGetInt32(args, 2);
    CSprite* sprite = Sprite_Data(index);
    if (!s || !sprite || frame < 0)
        return;
    if (sprite->m_kind != SPRITE_KIND_BITMAP || sprite->m_vector) {
        g_pLogConsole->Output("ERROR: Sprite '%s' is not valid for use as an attachment (must be a bitmap)\n",
            Sprite_GetName(index));
        return;
    }
    if (SkeletonInstance_CreateSpriteAttachment(s, ZyGetString(args, 0), index, frame, colour, ZyGetFloat(args, 3),
            ZyGetFloat(args, 4), ZyGetFloat(args, 5), ZyGetFloat(args, 6), ZyGetFloat(args, 7), alpha))
        Real(result, 1.0);
}

void AttachmentCreate(RValue& result, CInstance* self, CInstance*, int, RValue* args)
{
    AttachmentCreateWith(result, self, args, 0xFFFFFF, 1.0f);
}

void AttachmentCreateColour(RValue& result, CInstance* self, CInstance*, int, RValue* args)
{
    AttachmentCreateWith(result, self, args, ZyGetUint32(args, 8), ZyGetFloat(args, 9));
}

void CollisionDrawSet(RValue& result, CInstance* self, CInstance*, int, RValue* args)
{
    SkeletonInstance* s = SkeletonInstance_Of(self);
    Reached(result, s);
    SkeletonInstance_SetCollisionDraw(s, ZyGetBool(args, 0));
}

// least real: the bone's set-up data and current pose ("length", "x", "y", "angle", "xscale", …) read
// from and written to the map; the skeleton holds bone names only, so only presence is answered.
void BoneAccess(RValue& result, CInstance* self, RValue* args)
{
    SkeletonInstance* s = SkeletonInstance_Of(self);
    if (!s) {
        Real(result, -1.0);
        return;
    }
    CSprite* sprite = Sprite_Data(self->i_spriteindex);
    const SkeletonData* data = sprite ? SkeletonSprite_Data(sprite->m_skeleton) : nullptr;
    const char* bone = ZyGetString(args, 0);
    bool found = false;
    for (int32_t i = 0; data && bone && i < data->boneCount && !found; i++)
        found = std::strcmp(data->bones[i].name, bone) == 0;
    Real(result, found ? 1.0 : 0.0);
}

void BoneDataGet(RValue& result, CInstance* self, CInstance*, int, RValue* args)
{
    BoneAccess(result, self, args);
}

void BoneDataSet(RValue& result, CInstance* self, CInstance*, int, RValue* args)
{
    BoneAccess(result, self, args);
}

void BoneStateGet(RValue& result, CInstance* self, CInstance*, int, RValue* args)
{
    BoneAccess(result, self, args);
}

void BoneStateSet(RValue& result, CInstance* self, CInstance*, int, RValue* args)
{
    BoneAccess(result, self, args);
}

// The sprite draws: nothing unless the sprite is a skeleton sprite.
// least real: the pose of that animation, skin and frame (or time) drawn through the skeleton's
// attachments, or its bounding boxes outlined.
void DrawSkeleton(RValue& result, CInstance*, CInstance*, int, RValue*)
{
    Real(result, -1.0);
}

void DrawSkeletonTime(RValue& result, CInstance*, CInstance*, int, RValue*)
{
    Real(result, -1.0);
}

void DrawSkeletonCollision(RValue& result, CInstance*, CInstance*, int, RValue*)
{
    Real(result, -1.0);
}

void DrawInstance(RValue& result, CInstance*, CInstance*, int argc, RValue* args)
{
    Real(result, -1.0);
    if (argc < 11)
        return; // the draw needs every argument; fewer draw nothing
    int32_t id = ZyGetInt32(args, 0);
    CInstance* instance = InstanceIdMap_Find(id);
    if (!instance) {
        g_pLogConsole->Output("skeleton_draw_instance: could not find specified instance %d\n", id);
        return;
    }
    if (!SkeletonInstance_Of(instance)) {
        g_pLogConsole->Output("skeleton_draw_instance: specified instance %d does not have skeleton data\n", id);
        return;
    }
    // least real: draws the instance's skeleton with the given animation, skin, frame and transform.
}

void EnableBlendModes(RValue& result, CInstance*, CInstance*, int, RValue* args)
{
    s_SkeletonBlendModes = ZyGetBool(args, 0);
    Real(result, -1.0);
}

void GetEnableBlendModes(RValue& result, CInstance*, CInstance*, int, RValue*)
{
    Real(result, s_SkeletonBlendModes ? 1.0 : 0.0);
}

// The skeleton of the sprite argument, or the runtime error naming the builtin; then the list checked.
const SkeletonSprite* ListTarget(RValue* args, const char* message, int32_t* list)
{
    CSprite* sprite = Sprite_Data(ZyGetInt32(args, 0));
    if (!sprite || sprite->m_kind != SPRITE_KIND_SKELETON) {
        RaiseErrorText(message);
        return nullptr;
    }
    *list = ZyGetInt32(args, 1);
    return DsList_GetOrError(*list) ? sprite->m_skeleton : nullptr;
}

void AnimationList(RValue& result, CInstance*, CInstance*, int, RValue* args)
{
    Real(result, -1.0);
    int32_t list;
    if (const SkeletonSprite* s = ListTarget(args, "skeleton_animation_list: Sprite is not a Skeleton", &list))
        SkeletonSprite_ListAnimations(s, list);
}

void SkinList(RValue& result, CInstance*, CInstance*, int, RValue* args)
{
    Real(result, -1.0);
    int32_t list;
    if (const SkeletonSprite* s = ListTarget(args, "skeleton_skin_list: Sprite is not a Skeleton", &list))
        SkeletonSprite_ListSkins(s, list);
}

void BoneList(RValue& result, CInstance*, CInstance*, int, RValue* args)
{
    Real(result, -1.0);
    int32_t list;
    if (const SkeletonSprite* s = ListTarget(args, "skeleton_bone_list: Sprite is not a Skeleton", &list))
        SkeletonSprite_ListBones(s, list);
}

void SlotList(RValue& result, CInstance*, CInstance*, int, RValue* args)
{
    Real(result, -1.0);
    int32_t list;
    if (const SkeletonSprite* s = ListTarget(args, "skeleton_slot_list: Sprite is not a Skeleton", &list))
        SkeletonSprite_ListSlots(s, list);
}

void SlotData(RValue& result, CInstance*, CInstance*, int, RValue* args)
{
    Real(result, -1.0);
    int32_t list;
    // The message names the builtin by its older name.
    if (const SkeletonSprite* s = ListTarget(args, "skeleton_slot_map: Sprite is not a Skeleton", &list)) {
        SkeletonSprite_ListSlotData(s, list);
        Real(result, 1.0);
    }
}

void SlotDataInstance(RValue& result, CInstance* self, CInstance*, int, RValue* args)
{
    SkeletonInstance* s = SkeletonInstance_Of(self);
    Reached(result, s);
    int32_t list = ZyGetInt32(args, 0);
    if (s && DsList_GetOrError(list))
        SkeletonInstance_ListSlotData(s, list);
}

void SlotColourSet(RValue& result, CInstance* self, CInstance*, int, RValue* args)
{
    SkeletonInstance* s = SkeletonInstance_Of(self);
    Reached(result, s);
    if (s) {
        SkeletonInstance_SetSlotColour(s, ZyGetString(args, 0), ZyGetUint32(args, 1));
        SkeletonInstance_SetSlotAlpha(s, ZyGetString(args, 0), ZyGetFloat(args, 2));
    }
}

void SlotColourGet(RValue& result, CInstance* self, CInstance*, int, RValue* args)
{
    SkeletonInstance* s = SkeletonInstance_Of(self);
    Real(result, s ? double(SkeletonInstance_GetSlotColour(s, ZyGetString(args, 0))) : -1.0);
}

void SlotAlphaGet(RValue& result, CInstance* self, CInstance*, int, RValue* args)
{
    SkeletonInstance* s = SkeletonInstance_Of(self);
    Real(result, s ? SkeletonInstance_GetSlotAlpha(s, ZyGetString(args, 0)) : -1.0);
}

// least real: the bounding-box attachments of the current pose; the skeleton has no geometry, so
// there are none.
void GetMinMax(RValue& result, CInstance*, CInstance*, int, RValue*)
{
    ZyCreateArray(&result, 4, 0.0, 0.0, 0.0, 0.0);
}

void GetNumBounds(RValue& result, CInstance*, CInstance*, int, RValue*)
{
    Real(result, 0.0);
}

void GetBounds(RValue& result, CInstance*, CInstance*, int, RValue*)
{
    ZyCreateArray(&result, 1, 0.0);
    Text(*RValue_ArrayElementForWrite(&result, 1), "");
}

// The answer is in the list; the result stays undefined.
void FindSlot(RValue&, CInstance* self, CInstance*, int, RValue* args)
{
    CSprite* sprite = self ? Sprite_Data(self->i_spriteindex) : nullptr;
    if (sprite && sprite->m_kind == SPRITE_KIND_SKELETON)
        sprite->FindSkeletonSlots(self, ZyGetInt32(args, 2), ZyGetFloat(args, 0), ZyGetFloat(args, 1));
}

}  // namespace

const SkeletonNatives g_SkeletonNatives = {
    AnimationSet, AnimationGet, AnimationMix, AnimationSetExt, AnimationGet, AnimationGetDuration,
    AnimationGetFrames, AnimationClear, SkinSet, SkinGet, AttachmentSet, AttachmentGet, AttachmentCreate,
    AttachmentCreateColour, CollisionDrawSet, BoneDataGet, BoneDataSet, BoneStateGet, BoneStateSet, DrawSkeleton,
    DrawSkeletonTime, DrawInstance, DrawSkeletonCollision, EnableBlendModes, GetEnableBlendModes, AnimationList,
    SkinList,
    BoneList, SlotList, SlotData, SlotDataInstance, SlotColourSet, SlotColourGet, SlotAlphaGet,
    AnimationGetFrame, AnimationSetFrame, AnimationGetEventFrames, GetMinMax, GetNumBounds, GetBounds, FindSlot,
};
