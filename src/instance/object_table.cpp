// The object table: a chained hash of records by index, the object count and the internal object.
#include "instance/object_table.h"

#include <cstdio>
#include <cstring>

#include "core/console.h"
#include "core/memory_manager.h"
#include "instance/instance.h"
#include "script/event.h"

// Owns the object records and the event records they share. Objects hang in doubly linked chains
// chosen by the low nine bits of the index, so lookup, insertion at the tail and removal touch a
// single bucket. Event records are kept apart in a growing array, because several objects can
// point to the same one, and are freed after the objects. The object count hands out new indices
// and is not lowered by a deletion. Object_FreeAll resets all of this state, and Object_Init calls
// it before making a new table.
ObjectTable* g_ObjectTable;
uint32_t Object_SpriteMarker;

static int32_t s_objectCount;
static int32_t s_internalIndex = -1;

// Every event record read or added, so that shared records are freed once, at the end.
static CEvent** s_eventRecords;
static int32_t s_eventRecordCount;
static int32_t s_eventRecordCapacity;

static ObjectTableEntry* ObjectTable_Entry(int32_t index)
{
    if (!g_ObjectTable)
        return nullptr;
    // Indices 5 and 517 share bucket 5, so the key must be compared. The mask also turns -1 into
    // bucket 511, so a negative index stays inside the array.
    for (ObjectTableEntry* e = g_ObjectTable->heads[index & (OBJECT_TABLE_BUCKETS - 1)]; e; e = e->next)
        if (e->key == index)
            return e;
    return nullptr;
}

static void ObjectTable_Create()
{
    g_ObjectTable = static_cast<ObjectTable*>(MemoryManager::Alloc(sizeof(ObjectTable), __FILE__, __LINE__, true));
}

// No search for an existing key is made: inserting an index twice keeps both entries, and lookups
// find the older one.
static void ObjectTable_Insert(int32_t index, CObject* object)
{
    if (!g_ObjectTable)
        ObjectTable_Create();
    auto* e = static_cast<ObjectTableEntry*>(MemoryManager::Alloc(sizeof(ObjectTableEntry), __FILE__, __LINE__, false));
    int32_t b = index & (OBJECT_TABLE_BUCKETS - 1);
    *e = ObjectTableEntry{index, object, nullptr, g_ObjectTable->tails[b]};
    if (e->previous)
        e->previous->next = e;
    else
        g_ObjectTable->heads[b] = e;
    g_ObjectTable->tails[b] = e;
    g_ObjectTable->entries++;
}

// Frees the entry but not the object, so the caller must read e->value beforehand.
static void ObjectTable_Unlink(ObjectTableEntry* e)
{
    int32_t b = e->key & (OBJECT_TABLE_BUCKETS - 1);
    if (e->previous)
        e->previous->next = e->next;
    else
        g_ObjectTable->heads[b] = e->next;
    if (e->next)
        e->next->previous = e->previous;
    else
        g_ObjectTable->tails[b] = e->previous;
    g_ObjectTable->entries--;
    MemoryManager::Free(e);
}

void Object_AdoptEvent(CEvent* event)
{
    if (s_eventRecordCount == s_eventRecordCapacity) {
        // Capacity goes 64, 128, 256, so adding many records copies the array rarely.
        s_eventRecordCapacity = s_eventRecordCapacity ? s_eventRecordCapacity * 2 : 64;
        size_t bytes = sizeof(CEvent*) * static_cast<size_t>(s_eventRecordCapacity);
        s_eventRecords = static_cast<CEvent**>(s_eventRecords ? MemoryManager::ReAlloc(s_eventRecords, bytes, __FILE__, __LINE__)
                                                              : MemoryManager::Alloc(bytes, __FILE__, __LINE__, false));
    }
    s_eventRecords[s_eventRecordCount++] = event;
}

static void Object_FreeEventRecords()
{
    for (int32_t i = 0; i < s_eventRecordCount; i++) {
        Event_Free(s_eventRecords[i]);
        MemoryManager::Free(s_eventRecords[i]);
    }
    MemoryManager::Free(s_eventRecords);
    s_eventRecords = nullptr;
    s_eventRecordCount = s_eventRecordCapacity = 0;
}

void Object_Init()
{
    Object_FreeAll();
    ObjectTable_Create();
}

bool Object_Prepare()
{
    g_pStartupConsole->Output("Preparing %d objects:\n", s_objectCount);
    return true;
}

CObject* Object_Data(int32_t index)
{
    ObjectTableEntry* e = ObjectTable_Entry(index);
    return e ? e->value : nullptr;
}

bool Object_Exists(int32_t index)
{
    return Object_Data(index) != nullptr;
}

const char* Object_GetName(int32_t index)
{
    const CObject* object = Object_Data(index);
    return object && object->m_name ? object->m_name : "<undefined>";
}

int32_t Object_Find(const char* name)
{
    int32_t found = -1;
    Object_ForEach([&](const CObject* object) {
        // The walk cannot be stopped, so found < 0 keeps the first match. Table order is not index
        // order: object 512, in bucket 0, comes before object 1.
        if (found < 0 && object->m_name && std::strcmp(object->m_name, name) == 0)
            found = object->m_index;
    });
    return found;
}

int32_t Object_AddInternal()
{
    int32_t index = s_objectCount;
    // The 20-character prefix, up to 11 characters of number and the terminator fit in 48.
    constexpr size_t nameSize = 48;
    auto* name = static_cast<char*>(MemoryManager::Alloc(nameSize, __FILE__, __LINE__, false));
    std::snprintf(name, nameSize, "__ZyInternalObject__%d", index);
    auto* object = new CObject(index);
    object->SetNameOwned(name);
    Object_Insert(object);
    s_objectCount++;
    return index;
}

int32_t Object_Add(const char* name)
{
    int32_t index = Object_AddInternal();
    // Replaces the internal name; s_internalIndex is not changed, so this stays an ordinary
    // object.
    Object_Data(index)->SetName(name);
    return index;
}

// Takes the object's instances (and its descendants') out of every ancestor's list, since they no
// longer descend from those ancestors, and leaves the object's own instances without an object.
static void Object_DetachInstances(CObject* object)
{
    int32_t steps = Object_Count();
    for (CObjectInstanceNode* node = object->m_instancesRecursive.first; node; node = node->next)
        for (CObject* a = object->m_parent; a && a != object && steps-- >= 0; a = a->m_parent)
            ObjectInstanceList_Remove(&a->m_instancesRecursive, node->instance);
    // Instances that have already moved to another object keep their m_object.
    for (CObjectInstanceNode* node = object->m_instances.first; node; node = node->next)
        if (node->instance->m_object == object)
            node->instance->m_object = nullptr;
}

bool Object_Delete(int32_t index)
{
    ObjectTableEntry* e = ObjectTable_Entry(index);
    if (!e)
        return true;
    CObject* object = e->value;
    Object_DetachInstances(object);
    // The children map is walked slot by slot; a hash of 0 marks an empty slot. Children are left
    // without a parent, not passed to the grandparent.
    for (int32_t i = 0; i < object->m_children.m_capacity; i++)
        if (object->m_children.m_entries[i].hash)
            object->m_children.m_entries[i].value->m_parent = nullptr;
    if (object->m_parent)
        object->m_parent->m_children.Delete(index);
    // The entry goes before the record, so no lookup can reach a destroyed object. With a count of
    // 5, deleting index 4 leaves the count at 5 and the next object gets index 5.
    ObjectTable_Unlink(e);
    if (index == s_internalIndex)
        s_internalIndex = -1;
    delete object;
    return true;
}

void Object_FreeAll()
{
    if (g_ObjectTable) {
        if (ObjectTableEntry* internal = ObjectTable_Entry(s_internalIndex)) {
            CObject* object = internal->value;
            ObjectTable_Unlink(internal);
            delete object;
        }
        for (int32_t b = 0; b < OBJECT_TABLE_BUCKETS; b++) {
            // Unlinking moves the head on, so the loop rereads it until the bucket is empty.
            while (ObjectTableEntry* e = g_ObjectTable->heads[b]) {
                CObject* object = e->value;
                ObjectTable_Unlink(e);
                delete object;
            }
        }
        MemoryManager::Free(g_ObjectTable);
        g_ObjectTable = nullptr;
    }
    // Reached without a table too, so the counters and event records are reset in either case.
    s_internalIndex = -1;
    s_objectCount = 0;
    Object_SpriteMarker = 0;
    Object_FreeEventRecords();
}

void Object_ClearInstanceLists()
{
    Object_ForEach([](CObject* object) {
        ObjectInstanceList_Free(&object->m_instances);
        ObjectInstanceList_Free(&object->m_instancesRecursive);
    });
}

int32_t Object_Count()
{
    return s_objectCount;
}

void Object_SetInternalIndex(int32_t index)
{
    s_internalIndex = index;
}

int32_t Object_GetInternalIndex()
{
    return s_internalIndex;
}

void Object_SetCount(int32_t count)
{
    s_objectCount = count;
}

// The object must already carry its final index. The count is not touched, so the caller has to
// keep it above that index.
void Object_Insert(CObject* object)
{
    ObjectTable_Insert(object->m_index, object);
}
