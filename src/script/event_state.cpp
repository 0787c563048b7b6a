// The current-event state.
#include "script/event.h"

// Starts with no event running and the map handles at -1.
int32_t g_EventObject;
int32_t g_EventType;
int32_t g_EventNumber;
int32_t g_EventAction;
int32_t g_EventDataMap = -1;
int32_t g_IapDataMap = -1;
int32_t g_AsyncLoadMap = -1;
