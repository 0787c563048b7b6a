// The sequence manager's instance table: running sequence instances by index, their events, and the
// sequence elements rooms put on their "Sequence" layer.
#pragma once
#include <cstdint>

class CRoom;

constexpr int32_t SEQUENCE_INSTANCE_LIMIT = 1024;
constexpr int32_t SEQUENCE_EVENT_CREATE = 0;
constexpr int32_t SEQUENCE_EVENT_CLEAN_UP = 12;

struct CSequenceInstance {
    int32_t index;
    int32_t sequence;
    float headPosition;
    float speedScale;
    uint32_t performedEvents; // bit n: event n has been performed
};

bool Sequence_Exists(int32_t index);
// A fresh instance in a free slot; null when every slot is taken.
CSequenceInstance* SequenceManager_NewInstance();
CSequenceInstance* SequenceManager_GetInstance(int32_t index);
void SequenceManager_PerformInstanceEvent(CSequenceInstance* instance, int32_t event);
void SequenceManager_DestroyInstance(CSequenceInstance* instance);
void SequenceManager_DestroyAll();
// One sequence element for each valid index, on the room's layer "Sequence" at depth 0.
void SequenceManager_AddRoomSequences(CRoom* room, const int32_t* indices, int32_t count);
