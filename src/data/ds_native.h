// Native ds entry points: event maps, map adders and queue wrappers by handle, and destroying every container.
#pragma once
#include <cstdint>

struct RValue;
class CDS_Map;

// The map handle behind async_load: set and cleared by the async dispatcher, -1 while there is none.
extern int32_t g_AsyncLoadMap;

// One event-map entry: key -> text, or key -> number when text is null.
struct DsMapEntryInit {
    const char* key;
    double number;
    const char* text;
};

// A new map of count entries, each three arguments (const char* key, double number, const char* text
// or null), at the lowest free map handle. A key given again is ignored. Safe on any thread: the map is
// built privately and placed under the DsMutex.
int32_t CreateDsMap(int count, ...);
int32_t CreateDsMap(int count, const DsMapEntryInit* entries);

// False for a null key or an empty or out-of-range handle; otherwise true, a present key keeping its value.
bool DsMap_TryAddReal(int32_t handle, const char* key, double number);
bool DsMap_TryAddString(int32_t handle, const char* key, const char* text);

// Through ds_map_destroy and ds_list_destroy, which check the handle.
void DsMap_Destroy(int32_t handle);
void DsList_Destroy(int32_t handle);

// Negative handles do nothing (size 0). Entries are count pairs of (double number, const char* text
// or null), or for pointers (double number, void* pointer or null) enqueued as unowned pointers.
void DsQueue_EnqueueValues(int32_t handle, int count, ...);
void DsQueue_EnqueuePointers(int32_t handle, int count, ...);
void DsQueue_Dequeue(int32_t handle, RValue* out);
int32_t DsQueue_Size(int32_t handle);
void DsQueue_Clear(int32_t handle);

// At shutdown, under the DsMutex: every container destroyed, every slot empty, async_load -1.
void DS_FreeAll();
