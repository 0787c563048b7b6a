// The object table: object records by index, their names, parents and instance lists.
#pragma once
#include <cstdint>

class CInstance;
struct CEvent;

// One entry of an object's event map, keyed (type << 32) | number.
struct CObjectEventEntry {
    int64_t key;
    CEvent* event;
};

struct CObjectInstanceNode {
    CObjectInstanceNode* next;
    CInstance* instance;
};

class CObject {
public:
    // Appends to the lists of this object and of every ancestor.
    void AddInstance(CInstance* instance);
    void RemoveInstance(CInstance* instance);
    // True when index names a parent up the chain (not the object itself).
    bool HasAncestor(int32_t index) const;
    // The handler the object has or inherits for (type, number), or null.
    CEvent* GetEvent(int32_t type, int32_t number) const;
    // Enters (or replaces) a handler; the map does not own the record.
    void SetEvent(int32_t type, int32_t number, CEvent* event);

    char* m_name;
    CObject* m_parent;
    int32_t m_parentIndex;
    int32_t m_index;
    // The instances of this object and of all its descendants, in the order they joined.
    CObjectInstanceNode* m_instancesRecursive;
    int32_t m_instancesRecursiveCount;
    CObjectEventEntry* m_events;
    int32_t m_eventCount;
};

// Appends an object named `name` (copied); returns its index.
int32_t Object_Add(const char* name);
bool Object_Exists(int32_t index);
// The record, or null for an index that names no object.
CObject* Object_Data(int32_t index);
// The object's name, "<undefined>" for an index that names no object.
const char* Object_GetName(int32_t index);
// -1 for no parent; an unknown parent index leaves the object without one.
void Object_SetParent(int32_t index, int32_t parentIndex);
int32_t Object_Count();
void Object_FreeAll();

struct GameReader;
// The "OBJT" chunk: taken, not read yet.
bool OBJT_Load(GameReader* reader);
