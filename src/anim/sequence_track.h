// Sequence tracks, their keys and the evaluation nodes a playing sequence instance is evaluated into.
#pragma once
#include <cstdint>

#include "gpu/matrix.h"

enum SequenceTrackType : int32_t {
    TRACK_GRAPHIC = 1,
    TRACK_AUDIO = 2,
    TRACK_REAL = 3,
    TRACK_COLOUR = 4,
    TRACK_BOOL = 5,
    TRACK_STRING = 6,
    TRACK_SEQUENCE = 7,
    TRACK_CLIP_MASK = 8,
    TRACK_CLIP_MASK_MASK = 9,
    TRACK_CLIP_MASK_SUBJECT = 10,
    TRACK_GROUP = 11,
    TRACK_SPRITE_FRAMES = 13,
    TRACK_INSTANCE = 14,
};
constexpr int32_t SEQUENCE_TRACK_SPRITE_FRAMES = TRACK_SPRITE_FRAMES;

constexpr uint32_t TRACK_TAG_DISABLED = 0x1;
constexpr uint32_t TRACK_TAG_INVISIBLE = 0x2;

// One filled channel of a key: the channel number and the key's data (a sprite, sequence, frame or
// instance-track value, by the track's type).
struct KeyChannel {
    int32_t channel;
    int32_t value;
};

// One key: where it starts and how long it lasts, in sequence frames, and its channels; `value` is a
// sprite-frames key's image.
struct Keyframe {
    float frame;
    float length;
    bool stretch;
    int32_t channelCount;
    KeyChannel* channels; // ascending channel numbers
    float value;
};

// least real: one record for every track kind, without curves, names or script properties; the link
// tag is a plain pointer.
struct CSequenceBaseTrack {
    int32_t type;
    uint32_t tags;
    CSequenceBaseTrack* next;      // sibling
    CSequenceBaseTrack* subTracks; // first sub-track
    CSequenceBaseTrack* link;      // the track whose keys this one shows, or null
    int32_t keyCount;
    Keyframe* keys; // ordered by frame
    int32_t keyCapacity = 0; // keys made at run time; 0 for keys owned elsewhere
};

// The track whose keys count for this one: the last of its link chain.
const CSequenceBaseTrack* CSequenceBaseTrack_GetLinkedKeyframeStore(const CSequenceBaseTrack* track);
inline int32_t CSequenceBaseTrack_GetLinkedKeyframeCount(const CSequenceBaseTrack* track)
{
    const CSequenceBaseTrack* store = CSequenceBaseTrack_GetLinkedKeyframeStore(track);
    return store ? store->keyCount : 0;
}

inline bool Track_IsParameter(int32_t type)
{
    return type >= TRACK_REAL && type <= TRACK_STRING;
}

// A track made at run time (tests, scripts); SequenceTrack_Free frees it with its keys and sub-tracks.
CSequenceBaseTrack* SequenceTrack_New(int32_t type);
// Appends a key; keys are given in order of frame.
void SequenceTrack_AddKeyframe(CSequenceBaseTrack* track, float frame, float length, float value);
// Frees the track, its keys and its sub-tracks (not the tracks it links to).
void SequenceTrack_Free(CSequenceBaseTrack* track);

constexpr uint32_t EVAL_IMAGE_SPEED = 0x4;
constexpr uint32_t EVAL_IMAGE_INDEX = 0x8;
constexpr uint32_t EVAL_WIDTH = 0x10;
constexpr uint32_t EVAL_HEIGHT = 0x20;

struct TrackEvalNode {
    TrackEvalNode* next;
    TrackEvalNode* firstChild;
    Matrix matrix;
    float colourMultiply[4];
    float colourAdd[4];
    float width, height;
    float imageIndex, imageSpeed;
    uint32_t flags;
};
