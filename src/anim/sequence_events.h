// Sequence events: the event functions sequences run for their playing instances, and the message
// and moment keys the heads passed, collected during the update and delivered after it.
#pragma once
#include <cstdint>

class CRoom;
class Keyframe;
struct CSequenceInstance;

// The event function for one instance, paused and finished ones included.
void SequenceManager_PerformInstanceEvent(CSequenceInstance* instance, int32_t type, int32_t subEvent = 0);

void SequenceEvents_AddMessage(Keyframe* key, int32_t elementId);
void SequenceEvents_AddSpriteMessage(Keyframe* key, int32_t id);
void SequenceEvents_AddMoment(Keyframe* key, CSequenceInstance* instance);
void SequenceEvents_ResetMessages();
void SequenceEvents_ResetMoments();
int32_t SequenceEvents_PendingSpriteMessageCount();

// Broadcasts every text of every pending message: the rooms' sequences' "event_broadcast_message"
// functions, then other event 76 of every instance whose object has it, with the message's map in
// event_data. Entries added meanwhile are delivered too.
void SequenceEvents_DispatchMessages();
// Runs each pending moment's function with its sequence instance as self.
void SequenceEvents_DispatchMoments();
