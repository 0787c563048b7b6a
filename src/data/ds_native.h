// The data-structure containers by handle: the six handle tables (slots handed out lowest first,
// validity, destroy, counts), their lock, and the native entry points (event maps, map adders and queue
// wrappers) and destroying every container.
#pragma once
#include <cstdint>

// g_AsyncLoadMap, the map the async dispatcher fills.
#include "script/event.h"

struct RValue;
class CDS_Container;
class CDS_List;
class CDS_Map;
class CDS_Grid;
class CDS_Stack;
class CDS_Queue;
class CDS_Priority;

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

// The six data-structure handle tables.
// One per kind; the count only grows, destroying a container empties its slot.
struct DsTable {
    int32_t capacity;
    CDS_Container** items;
    int32_t count;
    int32_t freeFrom; // no slot below it is empty, so the lowest-free scan starts there
};

extern DsTable g_DsLists;
extern DsTable g_DsMaps;
extern DsTable g_DsGrids;
extern DsTable g_DsStacks;
extern DsTable g_DsQueues;
extern DsTable g_DsPriorities;

// Selects the validating grid accessors and the grid min/max mixed-kind warning; on at start.
extern bool g_DsGridChecks;
// Sets the grid checks flag and installs the validating (true) or trusting forms of ds_grid_get and ds_grid_set.
void DS_SetReleaseMode(bool checks);

// The table of a kind code (1 map ... 6 priority), or null.
DsTable* DsTable_OfKind(int32_t kind);
// The lowest empty slot, else a new one at the end (growing by 16); the slot is left null.
int32_t DsTable_TakeSlot(DsTable* table);
// Empties a slot; every removal from a table goes through it.
void DsTable_Vacate(DsTable* table, int32_t index);
bool DsTable_IsValid(const DsTable* table, int32_t index);
CDS_Container* DsTable_Get(const DsTable* table, int32_t index);
int32_t DsTable_CountLive(const DsTable* table);

int32_t DsList_NewIndex();
// Under the DsMutex.
int32_t DsMap_NewIndex();
int32_t DsList_Create();
int32_t DsMap_Create();
int32_t DsGrid_Create(int32_t width, int32_t height);
int32_t DsStack_Create();
int32_t DsQueue_Create();
int32_t DsPriority_Create();

// The container of a valid index, else null.
CDS_List* DsList_Get(int32_t index);
// Under the DsMutex.
CDS_Map* DsMap_Get(int32_t index);
CDS_Grid* DsGrid_Get(int32_t index);
CDS_Stack* DsStack_Get(int32_t index);
CDS_Queue* DsQueue_Get(int32_t index);
CDS_Priority* DsPriority_Get(int32_t index);

// Raises "Data structure with index does not exist." and gives null for an invalid index.
CDS_List* DsList_GetOrError(int32_t index);
CDS_Queue* DsQueue_GetOrError(int32_t index);
CDS_Grid* DsGrid_GetOrError(int32_t index);
CDS_Stack* DsStack_GetOrError(int32_t index);
CDS_Priority* DsPriority_GetOrError(int32_t index);

// Destroys the container and empties its slot. Lists and maps raise only for an index outside
// [0, count) and ignore an empty slot; the other kinds raise for an empty slot too.
void DsTable_Destroy(int32_t kind, int32_t index);

CDS_Container** DsStack_GetTable(int32_t* count);
CDS_Container** DsQueue_GetTable(int32_t* count);
CDS_Container** DsGrid_GetTable(int32_t* count);
CDS_Container** DsPriority_GetTable(int32_t* count);

int32_t DsList_CountLive();
int32_t DsMap_CountLive();
int32_t DsGrid_CountLive();
int32_t DsStack_CountLive();
int32_t DsQueue_CountLive();
int32_t DsPriority_CountLive();

// ds_exists: 1 when index is a live container of the kind code, else 0; never raises.
int32_t Ds_Exists(int32_t index, int32_t kind);

// DsMutex: the one recursive lock of the data-structure family, made on first use.
void DsMutex_Lock();
void DsMutex_Unlock();

// Holds the DsMutex for a scope, including exits by a thrown script error.
class DsMutexGuard {
public:
    DsMutexGuard() { DsMutex_Lock(); }
    ~DsMutexGuard() { DsMutex_Unlock(); }
    DsMutexGuard(const DsMutexGuard&) = delete;
    DsMutexGuard& operator=(const DsMutexGuard&) = delete;
};
