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

constexpr uint32_t TRACK_TAG_DISABLED = 0x1;
constexpr uint32_t TRACK_TAG_INVISIBLE = 0x2;

// One filled channel of a key: the channel number and the key's data (a sprite, sequence, frame or
// instance-track value, by the track's type).
struct KeyChannel {
    int32_t channel;
    int32_t value;
};

struct Keyframe {
    float frame;
    float length;
    bool stretch;
    int32_t channelCount;
    KeyChannel* channels; // ascending channel numbers
};

struct CSequenceBaseTrack {
    int32_t type;
    uint32_t tags;
    CSequenceBaseTrack* next;      // sibling
    CSequenceBaseTrack* subTracks; // first sub-track
    CSequenceBaseTrack* link;      // the track whose keys this one shows, or null
    int32_t keyCount;
    Keyframe* keys; // ordered by frame
};

// The track whose keys count for this one: the last of its link chain.
const CSequenceBaseTrack* CSequenceBaseTrack_GetLinkedKeyframeStore(const CSequenceBaseTrack* track);
inline bool Track_IsParameter(int32_t type)
{
    return type >= TRACK_REAL && type <= TRACK_STRING;
}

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
