// CSequence: the sequence asset, here as a sprite's own sequence read from its record.
#pragma once
#include "core/object_base.h"

struct GameReader;

constexpr int32_t SEQUENCE_TRACK_SPRITE_FRAMES = 13;
enum SequenceLoopMode : int32_t {
    SEQUENCE_LOOP_ONCE = 0,
    SEQUENCE_LOOP_REPEAT = 1,
    SEQUENCE_LOOP_PINGPONG = 2,
};

// A key of a sprite-frames track: from `frame` for `length` frames (to the next key when stretched) the
// sprite shows image `value`.
struct SequenceFrameKey {
    float frame;
    float length;
    bool stretch;
    int32_t value;
};

class CSequence : public ZyObjectBase {
public:
    // Empty and registered with the collector.
    CSequence();
    void Free(bool keepSmallMap) override;
    void ThreadFree(bool keepSmallMap, GCDeferredRelease* record) override;

    // Reads the sequence record at the file offset; true when the record was read.
    bool LoadFromChunk(GameReader* reader, int64_t at);

    ~CSequence() override;
    // Applies the loop mode to a head position: once clamps to 0..length, repeat takes the remainder, and
    // ping-pong reflects the position, reversing the direction on odd passes.
    void WrapHeadPosition(float* position, float* direction, bool* finished, bool* looped) const;
    // least real: gathers the message events of the sequence's moments that the head crossed.
    void CollectMessageEvents(int32_t elementId, float rate, float length, float direction, float from,
                              float to) const;
    // The image of the first track's key covering the position; -1 when none covers or the first track
    // shows no sprite frames.
    float FrameAt(float position) const;

    float xorigin = 0.0f;
    float yorigin = 0.0f;
    float playbackSpeed = 30.0f;
    int32_t playbackSpeedType = 0; // 0 frames per game frame, else frames per second
    float length = 0.0f;
    int32_t loopMode = SEQUENCE_LOOP_ONCE;
    // least real: the sequence's track tree; here the first track's type and its keys in frame order.
    int32_t firstTrackType = 0;
    SequenceFrameKey* frameKeys = nullptr; // owned
    int32_t frameKeyCount = 0;
};
