// The sequence manager's instance table: running sequence instances by index, their events, and the
// sequence elements rooms put on their "Sequence" layer.
#pragma once
#include <cstdint>

class CRoom;

constexpr int32_t SEQUENCE_INSTANCE_LIMIT = 1024;
constexpr int32_t SEQUENCE_EVENT_CREATE = 0;
constexpr int32_t SEQUENCE_EVENT_CLEAN_UP = 12;

class CSequence;
struct CSequenceBaseTrack;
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
    float speedScale;
    uint32_t performedEvents; // bit n: event n has been performed
    float previousHeadPosition;
    float headDirection;
    TrackEvalNode* evalTree; // null until first evaluated; owned by whoever evaluated it
    int32_t createdCount;
    SequenceCreatedInstance* created;
};

bool Sequence_Exists(int32_t index);
// A fresh instance in a free slot; null when every slot is taken.
CSequenceInstance* SequenceManager_NewInstance();
CSequenceInstance* SequenceManager_GetInstance(int32_t index);
void SequenceManager_PerformInstanceEvent(CSequenceInstance* instance, int32_t event);
void SequenceManager_DestroyInstance(CSequenceInstance* instance);
void SequenceManager_DestroyAll();
// The sequence of an index; null for none.
CSequence* SequenceManager_GetSequence(int32_t index);
// Enters (or with null removes) a sequence under an index.
void SequenceManager_SetSequence(int32_t index, CSequence* sequence);
// The id of the instance made under the path (an array of pointer-sized values), -1 for none.
int32_t SequenceInstance_FindCreated(const CSequenceInstance* instance, const int64_t* path, int32_t length);
void SequenceInstance_AddCreated(CSequenceInstance* instance, const int64_t* path, int32_t length, int32_t id);
// Up to two ranges [first, end) of a track's keys met between the previous head and the head; the count.
int32_t CSequenceTrack_FindKeysInRange(const CSequence* sequence, const CSequenceBaseTrack* track, float head,
    float previousHead, int32_t ranges[2][2]);
// One sequence element for each valid index, on the room's layer "Sequence" at depth 0.
void SequenceManager_AddRoomSequences(CRoom* room, const int32_t* indices, int32_t count);
