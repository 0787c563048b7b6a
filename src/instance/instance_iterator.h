// CInstanceIterator: the instances a target names. So far only the first one is found.
#pragma once
#include <cstdint>

class CInstance;
class ZyObjectBase;

class CInstanceIterator {
public:
    // self -1, other -2, all -3 (first live instance of the room), global -5, an object index
    // (first live instance of it or a descendant), an instance id (when not destroyed).
    static void Init(CInstanceIterator* iterator, int32_t target, CInstance* self, CInstance* other, int flags);
    static ZyObjectBase* Current(const CInstanceIterator* iterator) { return iterator->m_current; }

    ZyObjectBase* m_current = nullptr;
};

// The first live instance of the room's active list, or null.
CInstance* Instance_FirstLiveInRoom();
// The first live instance of the object's list (the walk stops at a node without an instance), or null.
CInstance* Instance_FirstLiveOfObject(int32_t objectIndex);
