// CSequence: the sequence asset, as a sprite's own sequence read from its record or an entry of the
// sequence table.
#pragma once
#include <cstdint>

#include "anim/sequence_object.h"

struct GameReader;
class CKeyFrameStore;
class CSequenceBaseTrack;
struct CSequenceInstance;
class CSequence;

enum SequenceLoopMode : int32_t {
    SEQUENCE_LOOP_ONCE = 0,
    SEQUENCE_LOOP_REPEAT = 1,
    SEQUENCE_LOOP_PINGPONG = 2,
};

// The object kind that marks a sequence among struct values.
constexpr int32_t SEQUENCE_OBJECT_KIND = SEQUENCE_KIND_SEQUENCE;

// Event numbers of the file's event-function entries, naming the sequence's event properties.
constexpr int32_t SEQUENCE_EVENT_NUMBER_COUNT = 7;
extern const char* const SEQUENCE_EVENT_PROPERTY_NAMES[SEQUENCE_EVENT_NUMBER_COUNT];

// One event-function entry of the file: event number and script function index.
struct SequenceEventBinding {
    int32_t event;
    int32_t function;
};


class CSequence : public CSequenceBaseClass {
public:
    // Empty, with its two event stores, registered with the collector.
    CSequence();
    ~CSequence() override;
    bool Mark(uint32_t* bitmap, int32_t bitCount) override;

    // Reads the sequence record at the file offset; false (the reader marked damaged) on damage.
    bool LoadFromChunk(GameReader* reader, int64_t at);

    // Puts the track first among the top-level tracks.
    void AddTrack(CSequenceBaseTrack* track);
    // The distinct object indices the instance tracks name, in order of first appearance, through
    // nested sequences; a sequence already on the walk, or nested deeper than the drawing limit, is
    // not entered. The array is the memory manager's; null when there are none.
    int32_t* GetObjectIndices(int32_t* count);
    // Enters (event number -> function index), replacing an earlier entry for the number.
    void SetEventBinding(int32_t event, int32_t function);
    // Applies the loop mode to a head that moved: play once clamps to 0..length (finished when it
    // stops at the end it was heading for), loop wraps into [0, length), ping-pong reflects and sets the
    // direction from the number of lengths passed. With a length <= 0 loop and ping-pong hold the head
    // at 0. `finished` is always written; `wrapped` is only ever set.
    static void WrapHeadPosition(const CSequence* sequence, float* position, float* direction, bool* finished,
                                 bool* wrapped);
    // The same for a head alone: the wrapped head, with the direction turned for ping-pong.
    float WrapHeadPosition(float head, float* direction) const;
    void WrapHeadPosition(float* position, float* direction, bool* finished, bool* wrapped) const
    {
        WrapHeadPosition(this, position, direction, finished, wrapped);
    }
    // A sprite's own sequence played outside an instance: the message keys passed between the two
    // positions go to the pending sprite messages under the id. The speed is the sequence's (per second
    // divided by the frame rate), times the speed factor unless that is 0.
    void CollectMessageEvents(int32_t id, double frameRate, float speedFactor, float direction, float from,
                              float to) const;
    // The image of the first track's key covering the position; -1 when none covers or the first track
    // shows no sprite frames.
    float FrameAt(float position) const;
    // The head at an image index of a sprite of frameCount frames that this sequence animates: the start of
    // the frame's key (the index wrapped into the frames) plus the fraction of the key's length. False,
    // the head untouched, without tracks, frames or a key for the frame.
    bool HeadAtImage(float imageIndex, int32_t frameCount, float* head) const;

    int32_t index = 0;
    char* name = nullptr;
    int32_t loopMode = SEQUENCE_LOOP_ONCE;
    float playbackSpeed = 30.0f;
    int32_t playbackSpeedType = 0;
    float length = 0.0f;
    float xorigin = 0.0f;
    float yorigin = 0.0f;
    float volume = 1.0f;
    bool fromGameData = false;
    CKeyFrameStore* messageEventKeyframes = nullptr;
    CKeyFrameStore* momentKeyframes = nullptr;
    CSequenceBaseTrack* tracks = nullptr;
    int32_t eventFunctionCount = 0;
    int32_t eventFunctionsUsed = 0;
    SequenceEventBinding eventFunctions[SEQUENCE_EVENT_NUMBER_COUNT]{};
};
