// The runtime skeleton posed from shared skeleton data: bones with local and world transforms, slots with
// colours, attachments and deforms, the draw order and skin; and the animation state that plays
// animations on tracks, mixes between them and raises their keyed events.
#pragma once
#include <cstdint>

#include "skeleton/skeleton_data.h"

struct SkeletonBone {
    float x, y, rotation, scaleX, scaleY, shearX, shearY;
    // The local values the world matrix was last made from (constraints change them); stale while
    // appliedValid is false, after a constraint set the world matrix itself.
    float appliedX, appliedY, appliedRotation, appliedScaleX, appliedScaleY, appliedShearX, appliedShearY;
    bool appliedValid;
    float a, b, c, d, worldX, worldY;  // world matrix and position
};

// A constraint's keyed values over its setup ones (see SkeletonConstraintData).
struct SkeletonConstraint {
    float values[SKELETON_CONSTRAINT_VALUES];
    int32_t bendDirection;
    bool compress, stretch;
};

struct SkeletonSlot {
    float colour[4];
    float dark[4];
    const SkeletonAttachment* attachment;  // null shows nothing
    float* deform;                         // keyed vertices of a deformed attachment, null when none
    int32_t deformCount;                   // floats in deform while it applies
    int32_t deformCapacity;
};

struct SkeletonPose {
    const SkeletonData* data;
    SkeletonBone* bones;
    SkeletonSlot* slots;
    int32_t* drawOrder;  // slot index per draw position
    int32_t skin;        // −1 for none
    float x, y, scaleX, scaleY;
    float colour[4];
    SkeletonConstraint* constraints;  // per constraint of the data, in its order
    float* scratch;                   // working floats of the path constraints
    int32_t scratchCapacity;
};

SkeletonPose* SkeletonPose_Create(const SkeletonData* data);
void SkeletonPose_Free(SkeletonPose* pose);
// Bones and constraints back to their setup values.
void SkeletonPose_SetBonesToSetup(SkeletonPose* pose);
// Slot colours, setup attachments (through the skin) and the draw order back to the setup pose.
void SkeletonPose_SetSlotsToSetup(SkeletonPose* pose);
// Null: no skin. A name the data lacks changes nothing and gives false.
bool SkeletonPose_SetSkin(SkeletonPose* pose, const char* name);
// The attachment of that name for the slot: the current skin's, else the default skin's.
const SkeletonAttachment* SkeletonPose_GetAttachment(const SkeletonPose* pose, int32_t slot, const char* name);
void SkeletonPose_SetAttachment(SkeletonPose* pose, int32_t slot, const SkeletonAttachment* attachment);
// World matrices, parent before child: the parent's matrix times the bone's local one, as far as the
// bone's transform mode inherits it; the constraints in the data's order, each once the bones it reads
// are posed and before the bones below the ones it moves.
void SkeletonPose_UpdateWorldTransform(SkeletonPose* pose);
// One bone's world matrix from the given local values, which become its applied ones.
void SkeletonPose_UpdateBone(SkeletonPose* pose, int32_t bone, float x, float y, float rotation, float scaleX,
    float scaleY, float shearX, float shearY);
// The applied values that give the bone's current world matrix under its parent's.
void SkeletonPose_UpdateApplied(SkeletonPose* pose, int32_t bone);
// The parent's world matrix and position; the skeleton's own placement for the root.
void SkeletonPose_ParentMatrix(const SkeletonPose* pose, int32_t bone, float* m);
// Applies the constraint to its posed bones.
void SkeletonConstraint_Apply(SkeletonPose* pose, int32_t constraint);
// World y grows downward (the skeleton's y scale is negated) once switched on.
void SkeletonPose_SetYDown(bool on);
bool SkeletonPose_YDown();
// The four world corners of a region on a bone (bottom left, top left, top right, bottom right).
void SkeletonPose_RegionWorldVertices(const SkeletonPose* pose, int32_t slot, const SkeletonAttachment* at,
    float* out);
// The world vertices (x, y each) of a vertex attachment shown by the slot, its deform applied.
void SkeletonPose_VertexWorldVertices(const SkeletonPose* pose, int32_t slot, const SkeletonAttachment* at,
    float* out);

// ---- animation state

struct SkeletonEvent {
    const SkeletonEventData* data;
    int32_t intValue;
    float floatValue;
    const char* stringValue;  // the key's own string, null when absent
    float time;
};

constexpr int32_t SKELETON_NOTIFY_EVENT = 5;

struct SkeletonAnimState;
typedef void (*SkeletonListener)(SkeletonAnimState* state, int32_t type, int32_t track, const SkeletonEvent* event);

struct SkeletonTrackEntry {
    int32_t animation;     // −1 for an empty track
    bool loop;
    float trackTime;
    float lastTime;        // track time of the last apply; −1 before the first
    float mixDuration, mixTime;
    int32_t from;          // animation mixed out of, −1 none
    float fromTime;
    float fromLastTime;    // its track time at its last apply (−1 before the first)
    bool fromLoop;
    int32_t* keyHints;     // per timeline of the animation, the key found by its last apply
    int32_t hintCount;
};

struct SkeletonMix {
    int32_t from, to;
    float duration;
};

struct SkeletonAnimState {
    const SkeletonData* data;
    int32_t trackCount;
    SkeletonTrackEntry* tracks;
    int32_t mixCount;
    SkeletonMix* mixes;
    float defaultMix;
    SkeletonListener listener;
    void* rendererObject;
    // events raised during one apply, handed to the listener once the pose is applied
    int32_t queuedCount, queuedCapacity;
    SkeletonEvent* queued;
    int32_t* queuedTracks;
};

SkeletonAnimState* SkeletonAnimState_Create(const SkeletonData* data);
void SkeletonAnimState_Free(SkeletonAnimState* state);
// Starts the animation on the track (grown as needed); the entry, or null for a bad track or animation.
SkeletonTrackEntry* SkeletonAnimState_SetAnimation(SkeletonAnimState* state, int32_t track, int32_t animation,
    bool loop);
void SkeletonAnimState_ClearTrack(SkeletonAnimState* state, int32_t track);
SkeletonTrackEntry* SkeletonAnimState_Track(SkeletonAnimState* state, int32_t track);
void SkeletonAnimState_SetMix(SkeletonAnimState* state, int32_t from, int32_t to, float duration);
float SkeletonAnimState_GetMix(const SkeletonAnimState* state, int32_t from, int32_t to);
void SkeletonAnimState_Update(SkeletonAnimState* state, float delta);
// Poses the skeleton from every track, then hands the keyed events passed to the listener.
void SkeletonAnimState_Apply(SkeletonAnimState* state, SkeletonPose* pose);

// The curve's share of the way from key `key` of the timeline to the next at fraction p of the span.
float SkeletonTimeline_CurvePercent(const SkeletonTimeline* timeline, int32_t key, float p);
// One animation at a time applied over the pose with alpha (1 sets the keyed values).
void SkeletonAnimation_Apply(const SkeletonData* data, const SkeletonAnimationData* animation, SkeletonPose* pose,
    float time, bool loop, float alpha);
