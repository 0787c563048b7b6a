// CSequenceInstance: one playing copy of a sequence on a room's sequence element — its play head, its
// state, the evaluation nodes of its tracks, and the game instances and emitters it made for them,
// kept in two maps keyed by the evaluation path that led to each.
#pragma once
#include <cstdint>

#include "anim/sequence_object.h"
#include "core/hash_map.h"

class CSequence;
class CSequenceBaseTrack;
class CInstance;
class CTrackKeyBase;
struct TrackEvalNode;

// A path of object references, outermost first; lookups borrow the evaluation path, stored keys own
// a copy.
struct SequencePathKey {
    const int64_t* values;
    int32_t count;
};

struct SequencePathTraits {
    static uint32_t Hash(const SequencePathKey* key);
    static bool Equals(const SequencePathKey* a, const SequencePathKey* b);
};

// What an instance track's channel drives.
struct SequenceInstanceSlot {
    CTrackKeyBase* keyData;
    int32_t objectIndex; // an object still to make an instance of; -1 for none
    int32_t instanceId;  // -1 for none
    bool owned;          // made by the sequence instance, destroyed with it
};

// What an audio track's channel plays through.
struct SequenceSoundSlot {
    int32_t soundInstance;
    int32_t startDirection;
    int32_t emitter;
};

using SequenceInstanceMap = CHashMap<const SequencePathKey*, SequenceInstanceSlot*, SequencePathTraits>;
using SequenceSoundMap = CHashMap<const SequencePathKey*, SequenceSoundSlot*, SequencePathTraits>;

struct CSequenceInstance : public CSequenceBaseClass {
    CSequenceInstance();
    ~CSequenceInstance() override;
    bool Mark(uint32_t* bitmap, int32_t bitCount) override;
    void PreFree() override;

    // Pauses the playing sounds and lets the driven instances go; nothing when paused already.
    void Pause();
    // Resumes the paused sounds; the driven instances come back at the next evaluation.
    void Play();
    // Driven instances leave the sequence (flag and owner cleared) but keep running.
    void ReleaseTrackInstances();
    // Walks the track list with the evaluation path, making or overriding the instances of instance
    // tracks: objectFilter -3 overrides every channel, another value >= 0 the channels of that
    // object; a replacement below 10000 is an object index, any other an instance id.
    void CreateTrackInstances(CSequenceBaseTrack* tracks, int32_t objectFilter, int32_t replacement, int32_t layerId);
    // Makes an emitter for every audio channel without one.
    void CreateTrackEmitters(CSequenceBaseTrack* tracks);
    // Releases the driven instances and destroys the owned ones.
    void DestroyTrackInstances();
    // Stops the sounds and frees the emitters.
    void FreeSounds();

    // The played sequence's message (moment) keys the last head move crossed go to the pending
    // messages under the element id (the pending moments).
    void CollectMessageEvents(CSequence* played, int32_t elementId, double gameSpeed);
    void CollectMomentEvents(CSequence* played, double gameSpeed);

    // The slot of the channel the evaluation path names now; null for none.
    SequenceInstanceSlot* FindInstanceSlot() const;
    SequenceSoundSlot* FindSoundSlot() const;

    int32_t index = -1; // the slot in the instance table
    TrackEvalNode* activeTracks = nullptr; // first top-level evaluation node; the collector's
    int32_t sequence = -1;
    float headPosition = 0.0f;
    float lastHeadPosition = 0.0f; // the head before the current update moved it
    float headDirection = 1.0f;
    float speedScale = 1.0f;
    float volume = 1.0f;
    bool paused = false;
    bool finished = false;
    bool started = false;
    bool wrapped = false;
    uint32_t performedEvents = 0; // bit n: an event of type n has been performed
    int32_t elementID = -1; // the room element last found playing the instance ("elementID" keeps it)
    SequenceInstanceMap instanceMap;
    SequenceSoundMap soundMap;
};

// The game instance with that id from the instance-id map; null when none has it.
CInstance* Instance_FindByID(int32_t id);
// An instance already made under the path (an array of reference values); -1 for none.
int32_t SequenceInstance_FindCreated(const CSequenceInstance* instance, const int64_t* path, int32_t length);
// Enters an owned instance under the path.
void SequenceInstance_AddCreated(CSequenceInstance* instance, const int64_t* path, int32_t length, int32_t id);
