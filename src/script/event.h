// Event handlers of objects: the event numbers, the handler record with its code unit, and the
// current-event state (which object, event and action is running) that error texts and builtins read.
#pragma once
#include <cstdint>

class CCode;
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

// The numbers of the "other" events (EVENT_OTHER) the runtime performs itself; the asynchronous ones
// (60-75) are data/'s AsyncEventNumber.
enum OtherEventNumber : int32_t {
    OTHER_EVENT_OUTSIDE_ROOM = 0,
    OTHER_EVENT_BOUNDARY = 1,
    OTHER_EVENT_GAME_START = 2,
    OTHER_EVENT_GAME_END = 3,
    OTHER_EVENT_ROOM_START = 4,
    OTHER_EVENT_ROOM_END = 5,
    OTHER_EVENT_NO_MORE_LIVES = 6,
    OTHER_EVENT_ANIMATION_END = 7,
    OTHER_EVENT_END_OF_PATH = 8,
    OTHER_EVENT_NO_MORE_HEALTH = 9,
    OTHER_EVENT_USER0 = 10,           // + the user event's number
    OTHER_EVENT_OUTSIDE_VIEW0 = 40,   // + the view's index
    OTHER_EVENT_BOUNDARY_VIEW0 = 50,  // + the view's index
    OTHER_EVENT_ANIMATION_UPDATE = 58,
    OTHER_EVENT_ANIMATION_EVENT = 59,
    OTHER_EVENT_BROADCAST_MESSAGE = 76,
};

// One handler: its code unit (null when the event has no code) and the object that defines it.
struct CEvent {
    CCode* code;
    int32_t owner;
};

void Event_Init(CEvent* event);
// Reads a game-data event entry's action list {u32 count, u32 offset of each action} at file offset
// listOffset: the first action's code id (its u32 at byte 32) names the unit, made here. A list or
// action outside the file fails the reader (its one damaged-file line) and gives false.
bool Event_Load(CEvent* event, GameReader* reader, int64_t listOffset);
// Readies a timeline moment's action word (a compiled event or a script word) for running; the code of
// both is ready as loaded, so it always succeeds.
bool Event_Compile(uintptr_t action);
// Deletes the event's code unit.
void Event_Free(CEvent* event);

// event_type while a timeline moment runs (event_object is then the timeline, event_number its step).
constexpr int32_t EVENT_TYPE_TIMELINE = 100000;
// event_type while a room's creation code runs.
constexpr int32_t EVENT_TYPE_ROOM_CREATION = -2;

extern int32_t g_EventObject;
extern int32_t g_EventType;
extern int32_t g_EventNumber;
// Nothing sets it; it stays 0.
extern int32_t g_EventAction;
// The ds_map indices of the asynchronous event being performed; -1 outside one.
extern int32_t g_EventDataMap;
extern int32_t g_IapDataMap;
// The map handle behind async_load: set and cleared by the async dispatcher, -1 while there is none.
extern int32_t g_AsyncLoadMap;

// The current-event state, put back on every exit.
struct EventStateSave {
    int32_t object = g_EventObject;
    int32_t type = g_EventType;
    int32_t number = g_EventNumber;
    ~EventStateSave()
    {
        g_EventObject = object;
        g_EventType = type;
        g_EventNumber = number;
    }
};
