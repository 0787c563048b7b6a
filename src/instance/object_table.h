// The object table: object records by index in a 512-bucket chained table, the internal object,
// the sprite marker and the OBJT chunk reader. With it, what other folders ask of objects: the object
// record, the per-event object lists and event dispatch.
#pragma once
#include <cstdint>

#include "instance/event_lists.h"
#include "instance/object.h"
#include "instance/perform_event.h"

struct GameReader;

// Bit 31 of any object record's sprite field; the banner overlay shows "*" when set.
extern uint32_t Object_SpriteMarker;

// A new empty table and an object count of 0 (any earlier table is freed).
void Object_Init();
// Reads the chunk the reader is on; false (after the reader's report) for a record outside the file.
bool OBJT_Load(GameReader* reader);
// "Preparing %d objects:\n" on the start-up console.
bool Object_Prepare();

bool Object_Exists(int32_t index);
// The record, or null for an index that names no object.
CObject* Object_Data(int32_t index);
// The name; "<undefined>" without a table, a record or a name.
const char* Object_GetName(int32_t index);
// The first object in table order (bucket 0 to 511, each from its head) named exactly `name`; -1 when none.
int32_t Object_Find(const char* name);
// A new object with index = object count, named "__ZyInternalObject__<index>"; returns the index.
int32_t Object_AddInternal();
// Object_AddInternal, then the given name.
int32_t Object_Add(const char* name);
// Detaches the record from its children, parent and instances, then destroys it; a missing index does nothing.
bool Object_Delete(int32_t index);
// Destroys every record and the table, and the event records read with them.
void Object_FreeAll();
// Empties both instance lists of every object.
void Object_ClearInstanceLists();

// The number of object indices in use (new objects take the next one).
int32_t Object_Count();
// The index of the internal object, -1 for none.
void Object_SetInternalIndex(int32_t index);
int32_t Object_GetInternalIndex();
// For the chunk reader: the count of indices in use, and a record entered under its own index.
void Object_SetCount(int32_t count);
void Object_Insert(CObject* object);

// Links parents (indices 0..99999 naming a record), breaks parent cycles, inherits events and
// propagates collision events to descendants.
void Object_LinkAll();
// Sets the parent link of one object (children maps included); -1 or an index naming no object
// leaves it without a parent. A parent that would close a cycle is refused. Events are untouched.
void Object_SetParent(int32_t index, int32_t parentIndex);

// Event records belong to the table: shared by inheriting objects, freed with the table.
void Object_AdoptEvent(CEvent* event);

// Calls fn for every record in table order.
template <typename Fn>
void Object_ForEach(Fn fn);

struct ObjectTableEntry {
    int32_t key;
    CObject* value;
    ObjectTableEntry* next;
    ObjectTableEntry* previous;
};

constexpr int32_t OBJECT_TABLE_BUCKETS = 512;

struct ObjectTable {
    ObjectTableEntry* heads[OBJECT_TABLE_BUCKETS];
    ObjectTableEntry* tails[OBJECT_TABLE_BUCKETS];
    int32_t entries;
};

// Null while there is no table.
extern ObjectTable* g_ObjectTable;

template <typename Fn>
void Object_ForEach(Fn fn)
{
    if (!g_ObjectTable)
        return;
    for (int32_t b = 0; b < OBJECT_TABLE_BUCKETS; b++)
        for (ObjectTableEntry* e = g_ObjectTable->heads[b]; e; e = e->next)
            fn(e->value);
}
