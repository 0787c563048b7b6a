// The sequence manager: the sequence table, the table of running sequence instances, their events, and
// the sequence elements rooms put on their "Sequence" layer.
#pragma once
#include <cstdint>

#include "anim/sequence_events.h"
#include "anim/sequence_instance.h"

class CSequence;

// The instance table doubles up to this many slots.
constexpr int32_t SEQUENCE_INSTANCE_LIMIT = 1 << 14;
constexpr int32_t SEQUENCE_EVENT_CREATE = 0;
constexpr int32_t SEQUENCE_EVENT_DESTROY = 1;
constexpr int32_t SEQUENCE_EVENT_STEP = 3;
constexpr int32_t SEQUENCE_EVENT_CLEAN_UP = 12;

class CSequenceBaseTrack;

// The slot holds a sequence.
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
// Empties the slot; the collector frees the sequence once nothing holds it.
void SequenceManager_RemoveSequence(int32_t index);
CSequence* SequenceManager_GetSequence(int32_t index);
// The first sequence of that name; null for none.
CSequence* SequenceManager_FindSequence(const char* name);
// Enters a sequence under an index (the slot's earlier one leaves), or with null empties the slot.
void SequenceManager_SetSequence(int32_t index, CSequence* sequence);

// A fresh instance in the lowest free slot (the table doubling from 1), held as a collector root;
// null when the table is at its limit.
CSequenceInstance* SequenceManager_CreateInstance();
CSequenceInstance* SequenceManager_GetInstance(int32_t index);
// Destroys the owned track instances, frees the sounds, empties the slot and leaves the instance to
// the collector.
void SequenceManager_DestroyInstance(CSequenceInstance* instance);
void SequenceManager_DestroyAll();
// Up to two ranges [first, end) of a track's keys met between the previous head and the head; the count.
int32_t CSequenceTrack_FindKeysInRange(const CSequence* sequence, CSequenceBaseTrack* track, float head,
    float previousHead, int32_t ranges[2][2]);
