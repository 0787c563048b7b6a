// The six data-structure handle tables: slots handed out lowest first, validity, destroy, counts.
#pragma once
#include <cstdint>

class CDS_Container;
class CDS_List;
class CDS_Map;
class CDS_Grid;
class CDS_Stack;
class CDS_Queue;
class CDS_Priority;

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
