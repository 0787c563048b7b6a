// Native ds entry points: event maps, map adders and queue wrappers by handle, and destroying every container.
#pragma once
#include <cstdint>

// g_AsyncLoadMap, the map the async dispatcher fills.
#include "script/event.h"

struct RValue;
class CDS_Map;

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

// One entry added under the DsMutex, from any thread (the value copy of AddValueLocked counts, so the
// main thread only); false when the key was present or the map is gone. Present keys keep their values.
bool DsMap_AddRealLocked(int32_t handle, const char* key, double number);
bool DsMap_AddStringLocked(int32_t handle, const char* key, const char* text);
bool DsMap_AddInt64Locked(int32_t handle, const char* key, int64_t number);
bool DsMap_AddValueLocked(int32_t handle, const char* key, const RValue* value);
bool DsMap_AddRealRealKeyLocked(int32_t handle, double key, double number);
bool DsMap_AddStringRealKeyLocked(int32_t handle, double key, const char* text);
// Raises "Data structure with index %d, does not exist" for a bad index and gives false.
bool DsMap_AddByIndex(int32_t handle, const RValue* key, const RValue* value);

// Result builders for native producers on the main thread: as ds_map_clear and ds_map_add (or
// ds_map_add_list) called with the key as a new string; a present key keeps its first value.
void DsMap_Clear(int32_t handle);
void DsMap_AddInt(int32_t handle, const char* key, int32_t number);
void DsMap_AddReal(int32_t handle, const char* key, double number);
void DsMap_AddInt64(int32_t handle, const char* key, int64_t number);
void DsMap_AddString(int32_t handle, const char* key, const char* text);
void DsMap_AddPtr(int32_t handle, const char* key, void* pointer);
void DsMap_AddList(int32_t handle, const char* key, int32_t list);
void DsMap_AddValue(int32_t handle, const char* key, const RValue* value);

// Lists take no lock; a bad index raises "Data structure with index does not exist.".
void DsList_Clear(int32_t handle);
void DsList_AddInt(int32_t handle, int32_t number);
void DsList_AddInt64(int32_t handle, int64_t number);
void DsList_AddReal(int32_t handle, double number);
void DsList_AddString(int32_t handle, const char* text);
// Appends the map index marked as a map, so the list owns the map.
void DsList_AddMap(int32_t handle, int32_t map);
// The item's text while the list holds it; null for any other kind or a position outside the list.
const char* DsList_GetString(int32_t handle, int32_t position);
// The item read as a real; 0 outside the list.
double DsList_GetReal(int32_t handle, int32_t position);
int32_t DsList_Size(int32_t handle);
