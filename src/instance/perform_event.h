// Event dispatch: PerformEvent and its variants, which run an object's handler for an instance.
#pragma once
#include <cstdint>

#include "core/rvalue.h"

class CInstance;
struct CEvent;

// How many PerformEvent calls may be active at once.
constexpr int32_t EVENT_NESTING_LIMIT = 32;
// The number of PerformEvent calls active now.
extern int32_t g_EventNesting;

// A scratch result for code whose result nobody reads.
struct EventScratchResult {
    RValue value{{0}, 0, VALUE_UNDEFINED};
    ~EventScratchResult() { RValue_Release(&value); }
};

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
