// Asynchronous buffer saves and loads: file entries gathered singly or in named groups, run as
// requests by the per-frame request pass and answered with asynchronous event 72.
#pragma once
#include <cstdint>

#include "data/async_post.h"

struct RValue;

// One buffer_save_async or buffer_load_async call.
struct AsyncSaveLoadEntry {
    AsyncSaveLoadEntry* next; // newest first
    int32_t bufferId;         // loads: the target buffer
    char* name;               // owned copy of the name the script gave
    uint8_t* bytes;           // saves: owned copy of the bytes, taken at the call
    int32_t size;             // saves: bytes copied; loads: bytes of the file to copy (-1 all)
    int32_t offset;           // saves: where the bytes came from; loads: where they go
};

// One save or load request on the shared request list: the pass runs its files through onProcess
// and answers it with event 72 through onComplete.
struct ASYNC_SAVE_LOAD_REQ_CONTEXT : HTTP_REQ_CONTEXT {
    // Takes the entries; keeps a copy of the group name.
    ASYNC_SAVE_LOAD_REQ_CONTEXT(AsyncSaveLoadEntry* entries, const char* groupName, bool isSave, bool grouped);
    ~ASYNC_SAVE_LOAD_REQ_CONTEXT() override;

    AsyncSaveLoadEntry* entries;
    char* groupName;
    bool isSave;
    int32_t fileStatus; // 1 until a file fails
    int32_t error;      // always 0
    bool grouped;
};

// The builtins' work; each raises its script error for misuse. Results as the builtins give them.
void AsyncSaveLoad_GroupBegin(const char* groupName);
int32_t AsyncSaveLoad_GroupOption(const char* option, const RValue* args, int valueIndex);
int32_t AsyncSaveLoad_Save(int32_t bufferId, const char* name, int32_t offset, int32_t size);
int32_t AsyncSaveLoad_Load(int32_t bufferId, const char* name, int32_t offset, int32_t size);
int32_t AsyncSaveLoad_GroupEnd();

// Takes the entries (the pending lists are emptied) into a new request; -1, with the entries released,
// for a group of loads mixing bundle and save-area files.
int32_t AsyncSaveLoad_CreateRequest(bool isSave, AsyncSaveLoadEntry* entries, const char* groupName, bool grouped);
// onProcess of a request, run by the request pass under "HttpMutex" and "DsMutex": does every file
// and marks the request complete.
void AsyncSaveLoad_Process(HTTP_REQ_CONTEXT* context);
// onComplete: lowers the loads' buffer counts and makes the event map {id, status, error}; returns 72.
int32_t AsyncSaveLoad_Complete(HTTP_REQ_CONTEXT* context, void* userData, int32_t* outMap);
