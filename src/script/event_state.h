// The current-event state: which object, event and action is running, read by error texts and builtins.
#pragma once
#include <cstdint>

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
