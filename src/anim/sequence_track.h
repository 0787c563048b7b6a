// Sequence tracks and their keyframe stores, as far as layer elements read them.
#pragma once
#include <cstdint>

constexpr int32_t SEQUENCE_TRACK_SPRITE_FRAMES = 13;

// One key: where it starts and how long it lasts, in sequence frames; `value` is its first channel's
// value (a sprite-frames key's image).
struct Keyframe {
    float frame;
    float length;
    bool stretch;
    float value;
};

// Keys in order of frame.
struct CKeyFrameStore {
    Keyframe* keys;
    int32_t count;
    int32_t capacity;
};

// least real: one record for every track kind, without curves, tags, names or script properties; the
// link tag is a plain pointer.
struct CSequenceBaseTrack {
    int32_t type;
    CSequenceBaseTrack* tracks;    // first sub-track
    CSequenceBaseTrack* nextTrack; // next sibling
    CSequenceBaseTrack* link;      // the track this one takes its keys from, or null
    CKeyFrameStore keyframeStore;

    // The store of the last track of the link chain (the track itself without a link).
    static CKeyFrameStore* GetLinkedKeyframeStore(CSequenceBaseTrack* track);
    static int32_t GetLinkedKeyframeCount(CSequenceBaseTrack* track);
};

CSequenceBaseTrack* SequenceTrack_New(int32_t type);
// Appends a key; keys are given in order of frame.
void SequenceTrack_AddKeyframe(CSequenceBaseTrack* track, float frame, float length, float value);
// Frees the track, its keys and its sub-tracks (not the tracks it links to).
void SequenceTrack_Free(CSequenceBaseTrack* track);
