// The posting of asynchronous results: every background result reaches scripts as an "other" event
// (60-75) performed with its ds_map in async_load by the request pass of net/; the request context they
// travel in.
#pragma once
#include <cstdint>

#include "data/http_req_context.h"

enum AsyncEventNumber : int32_t {
    ASYNC_EVENT_IMAGE_LOADED = 60,
    ASYNC_EVENT_HTTP = 62,
    ASYNC_EVENT_DIALOG = 63,
    ASYNC_EVENT_CLOUD = 67,
    ASYNC_EVENT_NETWORKING = 68,
    ASYNC_EVENT_STEAM = 69,
    ASYNC_EVENT_SOCIAL = 70,
    ASYNC_EVENT_SAVE_LOAD = 72,
    ASYNC_EVENT_AUDIO_RECORDING = 73,
    ASYNC_EVENT_AUDIO_PLAYBACK = 74,
    ASYNC_EVENT_SYSTEM = 75,
};

// The user data of a posted event. The map and buffer are destroyed after the event only while their
// slots still hold the objects posted (a handler may have replaced them).
struct AsyncEventPost {
    int32_t map;
    int32_t eventNumber;
    int32_t buffer;          // -1 when none is attached
    uint64_t mapSerial;      // of the map at posting; 0 when the index named none
    uint64_t bufferSerial;   // of the buffer at posting; 0 when the index named none
};

// Hands over a finished map (the queue owns it from now on) for event eventNumber in the next pass,
// after every earlier post. Safe on any thread; returns the context's id.
int32_t Async_PostEventWithMap(int32_t map, int32_t eventNumber);
// The same with a buffer that lives until the event has been performed.
int32_t Async_PostEventWithMapAndBuffer(int32_t map, int32_t buffer, int32_t eventNumber);
int32_t AsyncEventPost_Complete(HTTP_REQ_CONTEXT* context, void* userData, int32_t* asyncLoad);
void AsyncEventPost_Cleanup(HTTP_REQ_CONTEXT* context);
// A completed context at the list head whose callback makes the map; returns its id.
int32_t Async_PostCompleted(HttpCompleteCallback onComplete, void* userData);
// Completes every context of that id with value as httpStatus and a copy of text (with its NUL) as data.
void Http_CompleteById(const char* text, int32_t value, int32_t id);

// Result maps named by index with the identity of the map they named, so a map a handler destroyed
// and replaced (same lowest handle, maybe the same memory) is never taken for the old one.
// The serial of the map at the index, or 0 when the slot is empty or outside the table. Under "DsMutex".
uint64_t AsyncMap_Serial(int32_t map);
// Destroys the map at the index only while it is the one of that serial. Under "DsMutex".
void AsyncMap_DestroyIfSame(int32_t map, uint64_t serial);
