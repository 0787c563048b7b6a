// Asynchronous buffer saves and loads: file entries gathered singly or in named groups, run as
// requests by the per-frame request pass and answered with asynchronous event 72.
#pragma once
#include <cstdint>

struct RValue;

constexpr int32_t ASYNC_SAVE_LOAD_EVENT = 72;
constexpr int32_t ASYNC_REQUEST_DONE = 7;

// One buffer_save_async or buffer_load_async call.
struct AsyncSaveLoadEntry {
    AsyncSaveLoadEntry* next; // newest first
    int32_t bufferId;         // loads: the target buffer
    char* name;               // owned copy of the name the script gave
    uint8_t* bytes;           // saves: owned copy of the bytes, taken at the call
    int32_t size;             // saves: bytes copied; loads: bytes of the file to copy (-1 all)
    int32_t offset;           // saves: where the bytes came from; loads: where they go
};

// ASYNC_SAVE_LOAD_REQ_CONTEXT.
struct AsyncSaveLoadRequest {
    AsyncSaveLoadRequest* next;
    int32_t id;
    int32_t state; // ASYNC_REQUEST_DONE once its files are done
    AsyncSaveLoadEntry* entries;
    char* groupName;
    bool isSave;
    int32_t status; // 1 until a file fails
    int32_t error;  // always 0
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
// Does every file of the request and marks it done.
void AsyncSaveLoad_Process(AsyncSaveLoadRequest* request);
// Lowers the loads' buffer counts and makes the event map {id, status, error}; the event kind.
int32_t AsyncSaveLoad_Complete(AsyncSaveLoadRequest* request, void* userData, int32_t* outMap);
// least real: the requests join the shared request list of the asynchronous request contexts, whose
// per-frame pass (Async_ProcessRequests, under "HttpMutex" and the DsMutex) runs onProcess and the
// completion; until then this module keeps its own list and this pass runs it, posting event 72.
void AsyncSaveLoad_ProcessRequests();
// Frees pending entries, the open group, the option texts and every request without an event.
void AsyncSaveLoad_FreeAll();
// The requests not yet completed.
int32_t AsyncSaveLoad_CountRequests();
