// Push notifications: the unsupported push builtins and the queue a platform layer would fill.
#pragma once
#include <cstdint>

struct PushEvent {
    PushEvent* next;
    int32_t value;
    int32_t type;
    char* text;  // owned copy
};

// Fills an event with value, type and a copy of text (null stays null), and frees that copy.
void PushEvent_Init(PushEvent* event, int32_t value, int32_t type, const char* text);
void PushEvent_FreeText(PushEvent* event);
// Makes "PushQMutex" and the empty queue, once.
void PushQ_Init();
// Puts a new event at the front of the queue. Safe on any thread once PushQ_Init has run.
void PushQ_Queue(int32_t value, int32_t type, const char* text);
// The newest queued event, or null; the list runs newest first.
const PushEvent* PushQ_Head();
// Frees every queued event.
void PushQ_Clear();
