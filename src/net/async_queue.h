// The asynchronous event queue: "other" events (60 and up) waiting for the step, each with its ds_map.
#pragma once
#include <cstdint>

struct AsyncEvent {
    int32_t id;
    int32_t map;          // ds_map handle, destroyed after the event has been performed
    int32_t eventNumber;
};

struct AsyncQueue {
    AsyncEvent* items;
    int32_t count;
    int32_t capacity;
    int32_t nextId;
};

extern AsyncQueue g_AsyncQueue;

constexpr int32_t ASYNC_EVENT_SYSTEM = 75;

// Queues the event carrying the map; returns its id.
int32_t Async_PostEventWithMap(int32_t map, int32_t eventNumber);
// Destroys every queued event's map and empties the queue.
void Async_FreeAll();
