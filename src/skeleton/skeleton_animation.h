// The skeleton state of one instance: animation tracks and times, mixes, skin, slot attachments and
// colours, and the custom attachments made from sprites.
#pragma once
#include <cstdint>

class CInstance;
struct CSkeletonSprite;
struct CSkeletonInstance;

// Made from the sprite's data with the first animation on track 0 (looping) and the default skin; null
// for a sprite without valid data.
CSkeletonInstance* SkeletonInstance_Create(CSkeletonSprite* sprite);
void SkeletonInstance_Free(CSkeletonInstance* state);
// The instance's state, made on first use while its sprite is a skeleton sprite (and remade when the
// sprite changed); null for any other sprite.
CSkeletonInstance* SkeletonInstance_Of(CInstance* instance);
// The instance's state freed; at the instance's end.
void SkeletonInstance_Release(CInstance* instance);

// Frames per second of animation time: the game's frame rate.
double SkeletonInstance_FrameRate();
// Starts the named animation (null: the first) looping on track 0 / on the track; false when missing.
bool SkeletonInstance_SetAnimation(CSkeletonInstance* state, const char* name);
bool SkeletonInstance_SetAnimationOnTrack(CSkeletonInstance* state, const char* name, int32_t track);
// The name of the animation on the track, "" for none.
const char* SkeletonInstance_GetAnimationName(const CSkeletonInstance* state, int32_t track);
// The track's time from a frame number, wrapped into the animation's duration.
void SkeletonInstance_SetFrame(CSkeletonInstance* state, int32_t track, float frame);
// The track's time as a frame number; −1 without an animation there.
float SkeletonInstance_GetFrame(const CSkeletonInstance* state, int32_t track);
int32_t SkeletonInstance_TrackCount(const CSkeletonInstance* state);
void SkeletonInstance_ClearTrack(CSkeletonInstance* state, int32_t track);
// The mix time between two animations; false when either is missing.
bool SkeletonInstance_SetMix(CSkeletonInstance* state, const char* from, const char* to, float duration);
float SkeletonInstance_GetMix(const CSkeletonInstance* state, const char* from, const char* to);
// Length in seconds / in frames (rounded); 0 with "WARNING: Could not find animation" when missing.
float SkeletonInstance_GetAnimationDuration(const CSkeletonInstance* state, const char* name);
int32_t SkeletonInstance_GetAnimationFrames(const CSkeletonInstance* state, const char* name);
// The frames (time × frame rate) at which the event is keyed in the animation, at most max; the count.
int32_t SkeletonInstance_GetEventFrames(const CSkeletonInstance* state, const char* animation, const char* event,
    double* frames, int32_t max);
// The frame count of the track's animation at the frame rate; 0 without one.
float SkeletonInstance_GetAnimationFrameCount(const CSkeletonInstance* state, int32_t track);
bool SkeletonInstance_SetSkin(CSkeletonInstance* state, const char* name);
const char* SkeletonInstance_GetSkinName(const CSkeletonInstance* state);
// Shows the named attachment in the slot (null clears it); false for a missing slot or an attachment
// no skin, setup pose or custom attachment of that name offers.
bool SkeletonInstance_SetAttachment(CSkeletonInstance* state, const char* slot, const char* name);
// The slot's attachment, "" for none or a missing slot.
const char* SkeletonInstance_GetAttachmentName(const CSkeletonInstance* state, const char* slot);
// True when a custom attachment of the name exists.
bool SkeletonInstance_HasAttachment(const CSkeletonInstance* state, const char* name);
// A region attachment of that name from a sprite frame; false when the name is taken.
bool SkeletonInstance_CreateSpriteAttachment(CSkeletonInstance* state, const char* name, int32_t sprite,
    int32_t frame, uint32_t colour, float alpha);
// red, green, blue, alpha in 0 … 1; false for a missing slot.
bool SkeletonInstance_SetSlotColour(CSkeletonInstance* state, const char* slot, const float* colour);
bool SkeletonInstance_GetSlotColour(const CSkeletonInstance* state, const char* slot, float* colour);
void SkeletonInstance_SetCollisionDraw(CSkeletonInstance* state, bool on);
// A map {"name", "bone", "attachment" or "(none)"} per slot as the instance shows it, appended to the list.
void SkeletonInstance_ListSlotData(const CSkeletonInstance* state, int32_t list);
