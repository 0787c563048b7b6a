// The sequence manager: the sequence table, the table of running sequence instances, their events, and
// the sequence elements rooms put on their "Sequence" layer.
#pragma once
#include <cstdint>

class CRoom;
class CSequence;

constexpr int32_t SEQUENCE_INSTANCE_LIMIT = 1024;
constexpr int32_t SEQUENCE_EVENT_CREATE = 0;
constexpr int32_t SEQUENCE_EVENT_DESTROY = 1;
constexpr int32_t SEQUENCE_EVENT_STEP = 3;
constexpr int32_t SEQUENCE_EVENT_CLEAN_UP = 12;

class CSequenceBaseTrack;
struct TrackEvalNode;

constexpr int32_t SEQUENCE_PATH_LIMIT = 32;

// An instance an instance track made, under the track-stack path that led to it.
struct SequenceCreatedInstance {
    int32_t pathLength;
    int64_t path[SEQUENCE_PATH_LIMIT];
    int32_t instanceId;
};

struct CSequenceInstance {
    int32_t index;
    int32_t sequence;
    float headPosition;
    float previousHeadPosition;
    float headDirection;
    float speedScale;
    bool paused;
    bool finished;
    uint32_t performedEvents; // bit n: event n has been performed
    TrackEvalNode* evalTree;  // null until first evaluated; owned by whoever evaluated it
    int32_t createdCount;
    SequenceCreatedInstance* created;

    // least real: the sounds of the audio tracks are paused and resumed with the instance.
    void Pause() { paused = true; }
    void Play() { paused = false; }
};

// The slot holds a sequence.
bool Sequence_Exists(int32_t index);
bool SequenceManager_Exists(int32_t index);
int32_t SequenceManager_Used();
int32_t SequenceManager_Capacity();

// The sequence in the lowest empty slot (the table doubling from 1 when full); its index (also
// stored in it). The table holds it as a collector root.
int32_t SequenceManager_AddSequence(CSequence* sequence);
CSequence* SequenceManager_NewSequence();
// Empties the first slot holding the sequence and hands it to the collector.
void SequenceManager_DestroySequence(CSequence* sequence);
bool SequenceManager_ContainsSequence(const CSequence* sequence);
// Empties the sequence table (used and capacity 0).
void SequenceManager_FreeSequences();
// At game end: every sequence instance, sequence and curve leaves its table.
void SequenceManager_FreeAll();
// Empties the slot; the collector frees the sequence once nothing holds it.
void SequenceManager_RemoveSequence(int32_t index);
CSequence* SequenceManager_GetSequence(int32_t index);
// The first sequence of that name; null for none.
CSequence* SequenceManager_FindSequence(const char* name);
// The index of the first sequence of that name, in slot order; -1 for none (unnamed never match).
int32_t SequenceManager_FindIndex(const char* name);
// Enters a sequence under an index (the slot's earlier one leaves), or with null empties the slot.
void SequenceManager_SetSequence(int32_t index, CSequence* sequence);

// A fresh instance in a free slot; null when every slot is taken.
CSequenceInstance* SequenceManager_CreateInstance();
CSequenceInstance* SequenceManager_GetInstance(int32_t index);
// Calls what the instance's sequence holds under the event's name ("event_create", "event_destroy",
// "event_step", "event_step_begin", "event_step_end", "event_clean_up"); nothing for another event.
void SequenceManager_PerformInstanceEvent(CSequenceInstance* instance, int32_t event, int32_t subEvent = 0);
void SequenceManager_DestroyInstance(CSequenceInstance* instance);
void SequenceManager_DestroyAll();
// The id of the instance made under the path (an array of pointer-sized values), -1 for none.
int32_t SequenceInstance_FindCreated(const CSequenceInstance* instance, const int64_t* path, int32_t length);
void SequenceInstance_AddCreated(CSequenceInstance* instance, const int64_t* path, int32_t length, int32_t id);
// Up to two ranges [first, end) of a track's keys met between the previous head and the head; the count.
int32_t CSequenceTrack_FindKeysInRange(const CSequence* sequence, CSequenceBaseTrack* track, float head,
    float previousHead, int32_t ranges[2][2]);
// One sequence element for each valid index, on the room's layer "Sequence" at depth 0.
void SequenceManager_AddRoomSequences(CRoom* room, const int32_t* indices, int32_t count);
