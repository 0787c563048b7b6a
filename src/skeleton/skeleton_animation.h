// The skeleton state of one instance: its runtime skeleton, animation state, mix table and bounds; freeing
// it, frame rates and counts; animation control and queries; slot, attachment and custom-attachment
// operations. Making, copying and posing it perform events on the instance (instance/skeleton_state.h).
#pragma once
#include <cstdint>

class CSprite;
struct SkeletonSprite;
struct SkeletonData;
struct SkeletonPose;
struct SkeletonAnimState;
struct SkeletonAttachment;
struct SkeletonAtlas;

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

// Freeing a record (deferred while it is posed); its parts freed, the record kept.
void SkeletonInstance_Delete(SkeletonInstance* record);
void SkeletonInstance_Free(SkeletonInstance* record);

// Frame rates: A (pose update, frame counts), B (whole frames: seeking, frame queries), C (events, time).
double SkeletonInstance_RateA(const CSprite* sprite);
int32_t SkeletonInstance_RateB();
double SkeletonInstance_RateC();

float SkeletonInstance_GetAnimationFrameCount(const SkeletonInstance* record, const CSprite* sprite, int32_t track);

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
// A region attachment over the texture page's region, the page of the given size, added as a custom one.
bool SkeletonInstance_AddRegionAttachment(SkeletonInstance* record, const char* name, const char* pageName,
    int32_t texture, int32_t pageWidth, int32_t pageHeight, float width, float height, const float* rectangle,
    float x, float y, float xScale, float yScale, float rotation, const float* colour);
// A region attachment of another record made again here from its region and values; false, and nothing
// made, for another kind.
bool SkeletonInstance_CopyCustomAttachment(SkeletonInstance* record, const SkeletonAttachment* attachment,
    const SkeletonAtlas* atlas);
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
