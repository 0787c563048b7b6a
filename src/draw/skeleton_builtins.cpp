// Skeleton-sprite builtins: argument reading, results and messages over the skeleton state of the
// calling instance (made on first use) and the skeleton data of sprites.
#include "draw/skeleton_builtins.h"

#include <cmath>
#include <cstdint>
#include <cstring>

#include "core/builtin_record.h"
#include "core/rvalue.h"
#include "core/console.h"
#include "core/text.h"
#include "core/support.h"
#include "data/ds_native.h"
#include "sprite/sprite_table.h"
#include "instance/instance.h"
#include "script/runtime_error.h"
#include "skeleton/skeleton_animation.h"
#include "skeleton/skeleton_pose.h"
#include "draw/skeleton_draw.h"
#include "skeleton/skeleton_sprite.h"
#include "draw/skeleton_custom_attachment.h"

namespace {

// Sets the kind together with the number, so the same helper can fill a builtin's result or one
// element of an array result.
void Real(RValue& result, double value)
{
    result.kind = VALUE_REAL;
    result.real = value;
}

// A null text becomes an empty string, so the name getters return a string even when the lookup
// finds no name.
void Text(RValue& result, const char* text)
{
    RValue_InitString(&result, text ? text : "");
}

// The calling instance's skeleton state; none without a calling instance (in a struct method self is
// the struct).
SkeletonInstance* SkeletonDraw_OfSelf(CInstance* self)
{
    CInstance* instance = CInstance_From(self);
    return instance ? instance->GetSkeletonInstance() : nullptr;
}

// 1 when the call reached a skeleton, −1 when the instance has none.
void Reached(RValue& result, bool reached)
{
    Real(result, reached ? 1.0 : -1.0);
}

// Looks at the kind without converting the value, which lets a caller tell a name from a number
// before it reads the argument.
bool IsString(const RValue* args, int index)
{
    return RValue_Kind(&args[index]) == VALUE_STRING;
}

// The result is 1 as soon as the instance has a skeleton, whether or not the animation could be
// set; without a skeleton it is 0, not the −1 that Reached gives.
void AnimationSet(RValue& result, CInstance* self, CInstance*, int, RValue* args)
{
    SkeletonInstance* s = SkeletonDraw_OfSelf(self);
    Real(result, s ? 1.0 : 0.0);
    // When the setter returns false, the image index and track 0's frame both go back to 0. They
    // are reset as a pair so that the instance and its skeleton agree on the frame.
    if (s && !SkeletonInstance_SetAnimation(s, ZyGetString(args, 0))) {
        self->SetImageIndex(0.0f);
        SkeletonInstance_SetFrame(s, 0, 0.0f);
    }
}

// Like AnimationSet, but for a chosen track and with Reached's 1 or −1 as the result. The track is
// read even when there is no skeleton.
void AnimationSetExt(RValue& result, CInstance* self, CInstance*, int, RValue* args)
{
    SkeletonInstance* s = SkeletonDraw_OfSelf(self);
    Reached(result, s);
    int32_t track = ZyGetInt32(args, 1);
    // Only track 0 is tied to the image index, so a false return on track 2, for example, leaves
    // both the index and the frame of track 0 alone.
    if (s && !SkeletonInstance_SetAnimationOnTrack(s, ZyGetString(args, 0), track) && track == 0) {
        self->SetImageIndex(0.0f);
        SkeletonInstance_SetFrame(s, 0, 0.0f);
    }
}

// Serves two entries of the table, animationGet and animationGetExt: a call without arguments asks
// for track 0, a call with one asks for that track.
void AnimationGet(RValue& result, CInstance* self, CInstance*, int argc, RValue* args)
{
    int32_t track = argc > 0 ? ZyGetInt32(args, 0) : 0;
    Text(result, SkeletonInstance_GetAnimationName(SkeletonDraw_OfSelf(self), track));
}

// The two names and the mix value are read only after a skeleton is found; without one the call
// just answers −1.
void AnimationMix(RValue& result, CInstance* self, CInstance*, int, RValue* args)
{
    SkeletonInstance* s = SkeletonDraw_OfSelf(self);
    Reached(result, s);
    if (s)
        SkeletonInstance_SetMix(s, ZyGetString(args, 0), ZyGetString(args, 1), ZyGetFloat(args, 2));
}

// Without a skeleton the answer is 0 here and in AnimationGetFrames, so a script cannot tell that
// case from an animation of no length.
void AnimationGetDuration(RValue& result, CInstance* self, CInstance*, int, RValue* args)
{
    SkeletonInstance* s = SkeletonDraw_OfSelf(self);
    Real(result, s ? SkeletonInstance_GetAnimationDuration(s, ZyGetString(args, 0)) : 0.0);
}

void AnimationGetFrames(RValue& result, CInstance* self, CInstance*, int, RValue* args)
{
    SkeletonInstance* s = SkeletonDraw_OfSelf(self);
    Real(result, s ? SkeletonInstance_GetAnimationFrames(s, ZyGetString(args, 0)) : 0.0);
}

// The result is 0 whether or not a track was cleared.
void AnimationClear(RValue& result, CInstance* self, CInstance*, int, RValue* args)
{
    SkeletonInstance* s = SkeletonDraw_OfSelf(self);
    int32_t track = ZyGetInt32(args, 0);
    // Tracks count from 0, so with two tracks a request for track 2 is skipped and does not reach
    // ClearTrack.
    if (s && track < SkeletonInstance_TrackCount(s))
        SkeletonInstance_ClearTrack(s, track);
    Real(result, 0.0);
}

// Without a skeleton the answer is −1, because 0 is a frame that a track can really be on.
void AnimationGetFrame(RValue& result, CInstance* self, CInstance*, int, RValue* args)
{
    SkeletonInstance* s = SkeletonDraw_OfSelf(self);
    Real(result, s ? SkeletonInstance_GetFrame(s, ZyGetInt32(args, 0)) : -1.0);
}

// Takes the track first and the frame second. The result is 0 in both cases, so it does not show
// whether there was a skeleton.
void AnimationSetFrame(RValue& result, CInstance* self, CInstance*, int, RValue* args)
{
    if (SkeletonInstance* s = SkeletonDraw_OfSelf(self))
        SkeletonInstance_SetFrame(s, ZyGetInt32(args, 0), ZyGetFloat(args, 1));
    Real(result, 0.0);
}

// Collects the frames into a fixed buffer on the stack, then copies them into a script array. MOST
// is passed along as the buffer's capacity and has to match its size.
void AnimationGetEventFrames(RValue& result, CInstance* self, CInstance*, int, RValue* args)
{
    constexpr int32_t MOST = 256;
    double frames[MOST];
    SkeletonInstance* s = SkeletonDraw_OfSelf(self);
    int32_t count =
        s ? SkeletonInstance_GetEventFrames(s, ZyGetString(args, 0), ZyGetString(args, 1), frames, MOST) : 0;
    // No skeleton and no matching event give the same answer, an array holding the single value
    // −1. Scripts therefore receive an array in either case.
    if (count == 0) {
        ZyCreateArray(&result, 1, -1.0);
        return;
    }
    // Starts empty and grows as each index is written in order: the frames 3 and 7 end up as [3,
    // 7], with no −1 left in front.
    ZyCreateArray(&result, 0);
    for (int32_t i = 0; i < count; i++)
        Real(*RValue_ArrayElementForWrite(&result, i), frames[i]);
}

// The 1 or −1 says only whether a skeleton was there. What SetSkin makes of the name is not passed
// on to the script.
void SkinSet(RValue& result, CInstance* self, CInstance*, int, RValue* args)
{
    SkeletonInstance* s = SkeletonDraw_OfSelf(self);
    Reached(result, s);
    if (s)
        SkeletonInstance_SetSkin(s, ZyGetString(args, 0));
}

void SkinGet(RValue& result, CInstance* self, CInstance*, int, RValue*)
{
    Text(result, SkeletonInstance_GetSkinName(SkeletonDraw_OfSelf(self)));
}

// The second argument selects the route: text names an attachment directly, and anything else is
// read as a sprite index. The result is settled before that, so the early returns below still
// answer 1 even if no attachment ends up in the slot.
void AttachmentSet(RValue& result, CInstance* self, CInstance*, int, RValue* args)
{
    SkeletonInstance* s = SkeletonDraw_OfSelf(self);
    Reached(result, s);
    if (!s)
        return;
    const char* slot = ZyGetString(args, 0);
    if (IsString(args, 1)) {
        SkeletonInstance_SetAttachment(s, slot, ZyGetString(args, 1), false);
        return;
    }
    int32_t sprite = ZyGetInt32(args, 1);
    // A number that is no existing sprite hands over a null name in place of an attachment name.
    // The test must come before the sprite's name and origin are read below.
    if (!Sprite_Exists(sprite)) {
        SkeletonInstance_SetAttachment(s, slot, nullptr, false);
        return;
    }
    // An attachment named like the sprite, made once from its frame 0.
    const char* name = Sprite_GetName(sprite);
    CSprite* data = Sprite_Data(sprite);
    // The lookup by slot and name stops a repeated call from building the attachment again. A new
    // one takes the sprite's own origin, scale 1 and no rotation. Only the low 24 bits of
    // 0xFFFFFFFF are used, as white; the opacity is the separate 1.0 at the end.
    if (!SkeletonInstance_FindAttachment(s, slot, name))
        SkeletonInstance_CreateSpriteAttachment(s, name, sprite, 0, 0xFFFFFFFF, float(data->m_xOrigin),
            float(data->m_yOrigin), 1.0f, 1.0f, 0.0f, 1.0f);
    // Runs for a found attachment as well as a new one, since creating it does not yet put it in
    // the slot.
    SkeletonInstance_SetAttachment(s, slot, name, false);
}

void AttachmentGet(RValue& result, CInstance* self, CInstance*, int, RValue* args)
{
    Text(result, SkeletonInstance_GetAttachmentName(SkeletonDraw_OfSelf(self), ZyGetString(args, 0)));
}

// Shared body of the two create builtins, which differ only in colour and alpha. Arguments 0 to 7
// are the name, sprite, frame, x and y origin, x and y scale, and rotation. The result starts at
// −1 and becomes 1 only when the attachment was made, so each early return reports failure.
void AttachmentCreateWith(RValue& result, CInstance* self, RValue* args, uint32_t colour, float alpha)
{
    Real(result, -1.0);
    SkeletonInstance* s = SkeletonDraw_OfSelf(self);
    int32_t index = ZyGetInt32(args, 1);
    int32_t frame = ZyGetInt32(args, 2);
    CSprite* sprite = Sprite_Data(index);
    // The frame is later wrapped with a remainder, which keeps the sign in C++: −1 % 4 is −1 and
    // would index before the first entry. Negative frames are therefore refused here, while large
    // ones simply wrap.
    if (!s || !sprite || frame < 0)
        return;
    // The attachment is cut from a texture page region, so skeleton sprites and sprites with
    // vector data are turned away with a console message.
    if (sprite->m_kind != SPRITE_KIND_BITMAP || sprite->m_vector) {
        g_pLogConsole->Output("ERROR: Sprite '%s' is not valid for use as an attachment (must be a bitmap)\n",
            Sprite_GetName(index));
        return;
    }
    if (SkeletonInstance_CreateSpriteAttachment(s, ZyGetString(args, 0), index, frame, colour, ZyGetFloat(args, 3),
            ZyGetFloat(args, 4), ZyGetFloat(args, 5), ZyGetFloat(args, 6), ZyGetFloat(args, 7), alpha))
        Real(result, 1.0);
}

// White with full alpha leaves the sprite's own colours unchanged when the slot is drawn.
void AttachmentCreate(RValue& result, CInstance* self, CInstance*, int, RValue* args)
{
    AttachmentCreateWith(result, self, args, 0xFFFFFF, 1.0f);
}

// Colour and alpha follow the eight shared arguments, at positions 8 and 9, so the call needs ten
// in all.
void AttachmentCreateColour(RValue& result, CInstance* self, CInstance*, int, RValue* args)
{
    AttachmentCreateWith(result, self, args, ZyGetUint32(args, 8), ZyGetFloat(args, 9));
}

void CollisionDrawSet(RValue& result, CInstance* self, CInstance*, int, RValue* args)
{
    SkeletonInstance* s = SkeletonDraw_OfSelf(self);
    Reached(result, s);
    SkeletonInstance_SetCollisionDraw(s, ZyGetBool(args, 0));
}

// 1 when the bone operation found its bone and map, else 0; −1 without a skeleton.
void BoneAccess(RValue& result, CInstance* self, RValue* args, bool (*operation)(SkeletonInstance*, const char*, int32_t))
{
    SkeletonInstance* s = SkeletonDraw_OfSelf(self);
    // Gives three answers: −1 without a skeleton, 0 when the operation returns false and 1 when it
    // succeeds. The arguments are the bone's name and the map's id, in that order, for all four
    // bone builtins.
    Real(result, s ? (operation(s, ZyGetString(args, 0), ZyGetInt32(args, 1)) ? 1.0 : 0.0) : -1.0);
}

// This and the three bone builtins below differ only in the operation they pass, so a change to
// argument reading or results belongs in BoneAccess.
void BoneDataGet(RValue& result, CInstance* self, CInstance*, int, RValue* args)
{
    BoneAccess(result, self, args, SkeletonInstance_GetBoneData);
}

void BoneDataSet(RValue& result, CInstance* self, CInstance*, int, RValue* args)
{
    BoneAccess(result, self, args, SkeletonInstance_SetBoneData);
}

void BoneStateGet(RValue& result, CInstance* self, CInstance*, int, RValue* args)
{
    BoneAccess(result, self, args, SkeletonInstance_GetBoneState);
}

void BoneStateSet(RValue& result, CInstance* self, CInstance*, int, RValue* args)
{
    BoneAccess(result, self, args, SkeletonInstance_SetBoneState);
}

// The skeleton of a sprite argument, or null for any other sprite.
SkeletonSprite* SkeletonOf(int32_t index)
{
    CSprite* sprite = Sprite_Data(index);
    // The kind is tested before the skeleton pointer is read, so callers need only a null check to
    // cover a missing sprite and one of another kind.
    return sprite && sprite->m_kind == SPRITE_KIND_SKELETON ? sprite->m_skeleton : nullptr;
}

// A name argument: null for anything but text.
const char* NameArgument(RValue* args, int index)
{
    return IsString(args, index) ? ZyGetString(args, index) : nullptr;
}

// The arguments are sprite, animation, skin, frame, x, y, x scale, y scale, angle, colour and
// alpha. Colour sits at 9, between angle and alpha, but goes to the draw ahead of the transform.
// The result is −1 whether or not anything was drawn.
void DrawSkeleton(RValue& result, CInstance* self, CInstance*, int argc, RValue* args)
{
    Real(result, -1.0);
    int32_t index = ZyGetInt32(args, 0);
    // The last argument read is number 10, so a call with fewer than 11 draws nothing.
    SkeletonSprite* skeleton = argc >= 11 ? SkeletonOf(index) : nullptr;
    if (!skeleton)
        return;
    // The caller's own record only when it shows this very sprite.
    CInstance* caller = CInstance_From(self);
    // With an instance the draw works on that instance's own record, so an animation or skin named
    // here stays set on it. Otherwise a temporary record is used, which keeps a draw of some other
    // sprite from disturbing the caller's animation.
    CInstance* instance = caller && caller->i_spriteindex == index ? caller : nullptr;
    SkeletonSprite_DrawAnimation(skeleton, NameArgument(args, 1), NameArgument(args, 2), ZyGetUint32(args, 9), instance,
        ZyGetFloat(args, 3), ZyGetFloat(args, 4), ZyGetFloat(args, 5), ZyGetFloat(args, 6), ZyGetFloat(args, 7),
        ZyGetFloat(args, 8), ZyGetFloat(args, 10));
}

// Has the same argument layout as DrawSkeleton, except that argument 3 is a time, not a frame. It
// draws from a temporary record, so the caller's animation is not touched.
void DrawSkeletonTime(RValue& result, CInstance*, CInstance*, int argc, RValue* args)
{
    Real(result, -1.0);
    SkeletonSprite* skeleton = argc >= 11 ? SkeletonOf(ZyGetInt32(args, 0)) : nullptr;
    if (skeleton)
        SkeletonSprite_DrawAtTime(skeleton, NameArgument(args, 1), NameArgument(args, 2), ZyGetUint32(args, 9),
            ZyGetFloat(args, 3), ZyGetFloat(args, 4), ZyGetFloat(args, 5), ZyGetFloat(args, 6), ZyGetFloat(args, 7),
            ZyGetFloat(args, 8), ZyGetFloat(args, 10));
}

// Takes eight arguments: sprite, animation, frame, x, y, x scale, y scale and angle. There is no
// skin, colour or alpha, as only outlines are drawn.
void DrawSkeletonCollision(RValue& result, CInstance*, CInstance*, int argc, RValue* args)
{
    Real(result, -1.0);
    int32_t index = ZyGetInt32(args, 0);
    SkeletonSprite* skeleton = argc >= 8 ? SkeletonOf(index) : nullptr;
    if (skeleton)
        SkeletonSprite_DrawCollisionAt(skeleton, NameArgument(args, 1), Sprite_Data(index), ZyGetFloat(args, 2),
            ZyGetFloat(args, 3), ZyGetFloat(args, 4), ZyGetFloat(args, 5), ZyGetFloat(args, 6), ZyGetFloat(args, 7));
}

// Draws another instance's skeleton at a given place. The instance id takes the position that the
// sprite has in DrawSkeleton, and the remaining arguments are the same.
void DrawInstance(RValue& result, CInstance*, CInstance*, int argc, RValue* args)
{
    Real(result, -1.0);
    if (argc < 11)
        return; // the draw needs every argument; fewer draw nothing
    int32_t id = ZyGetInt32(args, 0);
    // The id comes from the script and may belong to no instance, so a failed lookup is logged and
    // ends the call with the −1 set above.
    CInstance* instance = InstanceIdMap_Find(id);
    if (!instance) {
        g_pLogConsole->Output("skeleton_draw_instance: could not find specified instance %d\n", id);
        return;
    }
    SkeletonInstance* source = instance->GetSkeletonInstance();
    if (!source) {
        g_pLogConsole->Output("skeleton_draw_instance: specified instance %d does not have skeleton data\n", id);
        return;
    }
    // The skeleton comes from the sprite the instance shows now. If that is not a skeleton sprite,
    // nothing is drawn and nothing is logged.
    if (SkeletonSprite* skeleton = SkeletonOf(instance->i_spriteindex))
        SkeletonSprite_DrawInstance(skeleton, source, NameArgument(args, 1), NameArgument(args, 2), ZyGetUint32(args, 9),
            ZyGetFloat(args, 3), ZyGetFloat(args, 4), ZyGetFloat(args, 5), ZyGetFloat(args, 6), ZyGetFloat(args, 7),
            ZyGetFloat(args, 8), ZyGetFloat(args, 10));
}

// The switch is one flag for all skeleton drawing, not a property of the calling instance, and it
// stays until it is changed again.
void EnableBlendModes(RValue& result, CInstance*, CInstance*, int, RValue* args)
{
    SkeletonDraw_SetBlendModes(ZyGetBool(args, 0));
    Real(result, -1.0);
}

void GetEnableBlendModes(RValue& result, CInstance*, CInstance*, int, RValue*)
{
    Real(result, SkeletonDraw_GetBlendModes() ? 1.0 : 0.0);
}

// The skeleton of the sprite argument, or the runtime error naming the builtin; then the list checked.
const SkeletonSprite* ListTarget(RValue* args, const char* message, int32_t* list)
{
    CSprite* sprite = Sprite_Data(ZyGetInt32(args, 0));
    // The sprite is checked before the list, so when both arguments are bad the sprite error is
    // the one raised.
    if (!sprite || sprite->m_kind != SPRITE_KIND_SKELETON) {
        RaiseErrorText(message);
        return nullptr;
    }
    *list = ZyGetInt32(args, 1);
    // A bad list also gives null, so callers test one pointer and may use the list id whenever it
    // is not null.
    return DsList_GetOrError(*list) ? sprite->m_skeleton : nullptr;
}

// The names go into the list and the result is −1 even on success; the skin, bone and slot lists
// below follow the same pattern.
void AnimationList(RValue& result, CInstance*, CInstance*, int, RValue* args)
{
    Real(result, -1.0);
    // Needs no starting value, because ListTarget writes it before it can return a skeleton.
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

// Unlike the name lists above, this one answers 1 once the list has been filled, so a script can
// see whether it worked.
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

// Works on the calling instance, so the list is the first argument and there is no sprite. The 1
// or −1 speaks of the skeleton only and does not show whether the list was valid.
void SlotDataInstance(RValue& result, CInstance* self, CInstance*, int, RValue* args)
{
    SkeletonInstance* s = SkeletonDraw_OfSelf(self);
    Reached(result, s);
    int32_t list = ZyGetInt32(args, 0);
    // The skeleton is tested first, so without one the list is not looked up at all.
    if (s && DsList_GetOrError(list))
        SkeletonInstance_ListSlotData(s, list);
}

void SlotColourSet(RValue& result, CInstance* self, CInstance*, int, RValue* args)
{
    SkeletonInstance* s = SkeletonDraw_OfSelf(self);
    Reached(result, s);
    if (s) {
        // Colour and alpha are stored by separate calls, both addressed by the slot's name. The
        // colour comes from argument 1 and the alpha from argument 2.
        SkeletonInstance_SetSlotColour(s, ZyGetString(args, 0), ZyGetUint32(args, 1));
        SkeletonInstance_SetSlotAlpha(s, ZyGetString(args, 0), ZyGetFloat(args, 2));
    }
}

void SlotColourGet(RValue& result, CInstance* self, CInstance*, int, RValue* args)
{
    SkeletonInstance* s = SkeletonDraw_OfSelf(self);
    Real(result, s ? double(SkeletonInstance_GetSlotColour(s, ZyGetString(args, 0))) : -1.0);
}

// Colour and alpha are also read back separately, each with −1 when the instance has no skeleton.
void SlotAlphaGet(RValue& result, CInstance* self, CInstance*, int, RValue* args)
{
    SkeletonInstance* s = SkeletonDraw_OfSelf(self);
    Real(result, s ? SkeletonInstance_GetSlotAlpha(s, ZyGetString(args, 0)) : -1.0);
}

void GetMinMax(RValue& result, CInstance* self, CInstance*, int, RValue*)
{
    float v[4] = {0, 0, 0, 0};
    // A failed query may have filled some of the values already, so all four are cleared again.
    // The script then gets an array of four zeros, never a mix.
    if (!SkeletonInstance_GetMinMax(SkeletonDraw_OfSelf(self), &v[0], &v[1], &v[2], &v[3]))
        v[0] = v[1] = v[2] = v[3] = 0;
    ZyCreateArray(&result, 4, double(v[0]), double(v[1]), double(v[2]), double(v[3]));
}

void GetNumBounds(RValue& result, CInstance* self, CInstance*, int, RValue*)
{
    Real(result, SkeletonInstance_GetBoundsCount(SkeletonDraw_OfSelf(self)));
}

// [point count, name, x0, y0, x1, y1, …]; [0, ""] when there is no such polygon.
void GetBounds(RValue& result, CInstance* self, CInstance*, int, RValue* args)
{
    SkeletonInstance* s = SkeletonDraw_OfSelf(self);
    const char* name = "";
    int32_t points = 0;
    // Room for 256 points at two floats each. The capacity given to GetBounds counts floats, not
    // points.
    float coordinates[2 * 256];
    if (!SkeletonInstance_GetBounds(s, ZyGetInt32(args, 0), &name, &points, coordinates, 2 * 256))
        points = 0, name = "";
    // Element 0 reports the full point count while the coordinates stop at the buffer's end: a
    // polygon of 300 points gives 300 in element 0 but only 512 coordinates after the name.
    int32_t kept = points < 256 ? points : 256;
    // Only element 0 is created here; the name and the coordinates extend the array. Point k lies
    // at 2 + 2k and 3 + 2k, so a triangle gives eight elements with its last point at 6 and 7.
    ZyCreateArray(&result, 1, double(points));
    Text(*RValue_ArrayElementForWrite(&result, 1), name);
    for (int32_t i = 0; i < 2 * kept; i++)
        Real(*RValue_ArrayElementForWrite(&result, 2 + i), coordinates[i]);
}

// The answer is in the list; the result stays undefined.
void FindSlot(RValue&, CInstance* self, CInstance*, int, RValue* args)
{
    CInstance* instance = CInstance_From(self);
    CSprite* sprite = instance ? Sprite_Data(instance->i_spriteindex) : nullptr;
    // Arguments 0 and 1 are the position and 2 is the list. Without a calling instance that shows
    // a skeleton sprite, the arguments are not read and the list is left as it was.
    if (sprite && sprite->m_kind == SPRITE_KIND_SKELETON)
        SpriteDraw_FindSkeletonSlots(sprite, instance, ZyGetInt32(args, 2), ZyGetFloat(args, 0), ZyGetFloat(args, 1));
}

}  // namespace

// Filled by position, so the order must match the fields of SkeletonNatives exactly. All fields
// share one type, so two swapped entries would still compile and scripts would run the wrong
// builtin. AnimationGet appears twice on purpose, because it handles the call with and without a
// track.
const SkeletonNatives g_SkeletonNatives = {
    AnimationSet, AnimationGet, AnimationMix, AnimationSetExt, AnimationGet, AnimationGetDuration,
    AnimationGetFrames, AnimationClear, SkinSet, SkinGet, AttachmentSet, AttachmentGet, AttachmentCreate,
    AttachmentCreateColour, CollisionDrawSet, BoneDataGet, BoneDataSet, BoneStateGet, BoneStateSet, DrawSkeleton,
    DrawSkeletonTime, DrawInstance, DrawSkeletonCollision, EnableBlendModes, GetEnableBlendModes, AnimationList,
    SkinList,
    BoneList, SlotList, SlotData, SlotDataInstance, SlotColourSet, SlotColourGet, SlotAlphaGet,
    AnimationGetFrame, AnimationSetFrame, AnimationGetEventFrames, GetMinMax, GetNumBounds, GetBounds, FindSlot,
};
