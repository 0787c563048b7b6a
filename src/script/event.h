// Event handlers of objects and their dispatch: PerformEvent and its variants, timeline moments.
#pragma once
#include <cstdint>

class CCode;
class CInstance;
struct GameReader;

enum EventTypeNumber : int32_t {
    EVENT_CREATE = 0,
    EVENT_DESTROY = 1,
    EVENT_ALARM = 2,
    EVENT_STEP = 3,
    EVENT_COLLISION = 4,
    EVENT_KEYBOARD = 5,
    EVENT_MOUSE = 6,
    EVENT_OTHER = 7,
    EVENT_DRAW = 8,
    EVENT_KEYPRESS = 9,
    EVENT_KEYRELEASE = 10,
    EVENT_TRIGGER = 11,
    EVENT_CLEANUP = 12,
    EVENT_GESTURE = 13,
    EVENT_PRECREATE = 14,
};

// One handler: its code unit (null when the event has no code) and the object that defines it.
struct CEvent {
    CCode* code;
    int32_t owner;
};

// How many PerformEvent calls may be active at once.
constexpr int32_t EVENT_NESTING_LIMIT = 32;
// The number of PerformEvent calls active now.
extern int32_t g_EventNesting;

void Event_Init(CEvent* event);
// Reads a game-data event entry's action list {u32 count, u32 offset of each action} at file offset
// listOffset: the first action's code id (its u32 at byte 32) names the unit, made here. A list or
// action outside the file fails the reader (its one damaged-file line) and gives false.
bool Event_Load(CEvent* event, GameReader* reader, int64_t listOffset);
// Deletes the event's code unit.
void Event_Free(CEvent* event);
// Runs the event's code unit with the relative flag clear.
void Event_Run(CEvent* event, CInstance* self, CInstance* other);

// Runs the handler that `objectIndex` has or inherits for (type, number), publishing the event.
void PerformEvent(CInstance* self, CInstance* other, int32_t objectIndex, int32_t type, int32_t number);
// PerformEvent under the room-change rule, for self running another object's handler.
void PerformEvent_AsObject(CInstance* self, CInstance* other, int32_t objectIndex, int32_t type, int32_t number);
// PerformEvent of the instance's own object under the room-change rule; an escaping script
// exception ends the process through HandleUncaughtException.
void PerformEvent_Instance(CInstance* instance, CInstance* other, int32_t type, int32_t number);
// PerformEvent on every active instance of the current room.
void PerformEvent_All(int32_t type, int32_t number);
// Runs one moment of a timeline: a script or an event, with event_type 100000.
void TimeLine_PerformMoment(CInstance* self, CInstance* other, int32_t timeline, int32_t moment);
