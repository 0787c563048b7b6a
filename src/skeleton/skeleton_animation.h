// The skeleton state of one instance: its runtime skeleton, animation state, mix table and bounds; the
// pose update that turns frame numbers into animation time; the bridge of keyed events into scripts;
// animation control and queries; slot, attachment and custom-attachment operations.
#pragma once
#include <cstdint>

class CInstance;
class CSprite;
struct SkeletonSprite;
struct SkeletonData;
struct SkeletonPose;
struct SkeletonAnimState;
struct SkeletonAttachment;
struct SkeletonAtlas;
struct SkeletonEvent;

// Bounding polygons of the bounding-box attachments shown by the last pose, and their enclosing box.
struct SkeletonBounds {
    int32_t count, capacity;
    const SkeletonAttachment** boxes;
    int32_t* slots;
    float** polygons;        // x, y per vertex
    int32_t* polygonLengths; // floats per polygon
    int32_t* polygonCapacities;
    float minX, minY, maxX, maxY;
};

struct SkeletonInstance {
    float lastFrame;
    int32_t lastDirection;
    bool drawCollision;
    bool forceUpdate;
    float rootSetupScaleX, rootSetupScaleY;
    int32_t customCount;
    SkeletonAttachment** customAttachments;
    SkeletonAtlas** customAtlases;
    SkeletonPose* skeleton;
    SkeletonBounds* bounds;
    int32_t currentAnimation;  // −1 none
    SkeletonAnimState* state;
    const SkeletonData* data;  // borrowed from the sprite
    SkeletonSprite* sprite;    // the sprite it was made from
    int32_t updating;          // pose updates running on the record
    bool released;             // freed by its owner during an update: the update finishes the job
};

// A new record from the sprite (SkeletonInstance_Init); and freeing one (deferred while it is posed).
SkeletonInstance* SkeletonInstance_Create(SkeletonSprite* sprite);
void SkeletonInstance_Delete(SkeletonInstance* record);
void SkeletonInstance_Init(SkeletonInstance* record, SkeletonSprite* sprite);
void SkeletonInstance_Build(SkeletonInstance* record, const SkeletonData* data);
void SkeletonInstance_Free(SkeletonInstance* record);
void SkeletonInstance_CopyFrom(SkeletonInstance* record, const SkeletonInstance* source);

// After the instance's sprite changed: the old record freed, a new one made for a skeleton sprite.
void SkeletonInstance_SpriteChanged(CInstance* instance);
// The instance's record freed; at the instance's end.
void SkeletonInstance_Release(CInstance* instance);
// The target's record replaced by a copy of the source's (when the source has one).
void SkeletonInstance_CopyInstance(CInstance* target, CInstance* source);

// Frame rates: A (pose update, frame counts), B (whole frames: seeking, frame queries), C (events, time).
double SkeletonInstance_RateA(const CSprite* sprite);
int32_t SkeletonInstance_RateB();
double SkeletonInstance_RateC();

void SkeletonInstance_Update(SkeletonInstance* record, CInstance* instance, CSprite* sprite, float frame, float x,
    float y, float xScale, float yScale, float angle);
void SkeletonInstance_UpdateAtTime(SkeletonInstance* record, float time, float x, float y, float xScale, float yScale,
    float angle);
float SkeletonInstance_GetAnimationFrameCount(const SkeletonInstance* record, const CSprite* sprite, int32_t track);
void SkeletonInstance_AnimationListener(SkeletonAnimState* state, int32_t type, int32_t track,
    const SkeletonEvent* event);
void SkeletonInstance_PerformAnimationEvent(int32_t track, int32_t type, const SkeletonEvent* event);

// Track-0 start of an animation by index: last frame 0 without a mix; it becomes the current one.
// True when the new entry mixes from the previous one.
bool SkeletonInstance_StartAnimation(SkeletonInstance* record, int32_t animation);
bool SkeletonInstance_SetAnimation(SkeletonInstance* record, const char* name);
bool SkeletonInstance_SetAnimationOnTrack(SkeletonInstance* record, const char* name, int32_t track);
const char* SkeletonInstance_GetAnimationName(const SkeletonInstance* record, int32_t track);
float SkeletonInstance_SetFrame(SkeletonInstance* record, int32_t track, float frame);
float SkeletonInstance_GetFrame(const SkeletonInstance* record, int32_t track);
int32_t SkeletonInstance_TrackCount(const SkeletonInstance* record);
void SkeletonInstance_ClearTrack(SkeletonInstance* record, int32_t track);
bool SkeletonInstance_SetMix(SkeletonInstance* record, const char* from, const char* to, float duration);
float SkeletonInstance_GetAnimationDuration(const SkeletonInstance* record, const char* name);
int32_t SkeletonInstance_GetAnimationFrames(const SkeletonInstance* record, const char* name);
// The frames (key time × rate C) of the event's keys; the count, at most max. Warns when none.
int32_t SkeletonInstance_GetEventFrames(const SkeletonInstance* record, const char* animation, const char* event,
    double* frames, int32_t max);
bool SkeletonInstance_SetSkin(SkeletonInstance* record, const char* name);
const char* SkeletonInstance_GetSkinName(const SkeletonInstance* record);

// Slots and attachments.
bool SkeletonInstance_SetAttachment(SkeletonInstance* record, const char* slot, const char* name, bool customOnly);
const char* SkeletonInstance_GetAttachmentName(const SkeletonInstance* record, const char* slot);
// The name when a skin has an attachment of that name for the slot or a custom attachment has it.
const char* SkeletonInstance_FindAttachment(const SkeletonInstance* record, const char* slot, const char* name);
int32_t SkeletonInstance_AddCustomAttachment(SkeletonInstance* record, SkeletonAttachment* attachment,
    SkeletonAtlas* atlas);
bool SkeletonInstance_CreateAttachment(SkeletonInstance* record, const char* name, const char* pageName,
    int32_t texture, float width, float height, const float* rectangle, float x, float y, float xScale,
    float yScale, float rotation, const float* colour);
// As SkeletonInstance_CreateAttachment with a colour value (red in the low byte) and an alpha.
bool SkeletonInstance_CreateColouredAttachment(SkeletonInstance* record, const char* name, const char* pageName,
    int32_t texture, float width, float height, const float* rectangle, float x, float y, float xScale,
    float yScale, float rotation, uint32_t colour, float alpha);
// A region attachment of another record made again here from its region and values; false, and nothing
// made, for another kind.
bool SkeletonInstance_CopyCustomAttachment(SkeletonInstance* record, const SkeletonAttachment* attachment,
    const SkeletonAtlas* atlas);
bool SkeletonInstance_CreateSpriteAttachment(SkeletonInstance* record, const char* name, int32_t sprite,
    int32_t frame, uint32_t colour, float xOrigin, float yOrigin, float xScale, float yScale, float rotation,
    float alpha);
void SkeletonInstance_SetSlotColour(SkeletonInstance* record, const char* slot, uint32_t colour);
void SkeletonInstance_SetSlotAlpha(SkeletonInstance* record, const char* slot, float alpha);
// −1 (all bits) for a missing slot.
uint32_t SkeletonInstance_GetSlotColour(const SkeletonInstance* record, const char* slot);
float SkeletonInstance_GetSlotAlpha(const SkeletonInstance* record, const char* slot);
void SkeletonInstance_SetCollisionDraw(SkeletonInstance* record, bool on);
void SkeletonInstance_ListSlotData(const SkeletonInstance* record, int32_t list);

// Bone values through the ds_map of the index; false for a missing bone or map, the map untouched.
bool SkeletonInstance_GetBoneData(SkeletonInstance* record, const char* bone, int32_t map);
bool SkeletonInstance_SetBoneData(SkeletonInstance* record, const char* bone, int32_t map);
bool SkeletonInstance_GetBoneState(SkeletonInstance* record, const char* bone, int32_t map);
bool SkeletonInstance_SetBoneState(SkeletonInstance* record, const char* bone, int32_t map);
// The key's number into out when the map has the key; otherwise out stays.
void SkeletonInstance_ReadMapReal(class CDS_Map* map, const char* key, float* out);

// The record's bounds brought up to the current pose.
void SkeletonBounds_Update(SkeletonBounds* bounds, const SkeletonPose* pose);
